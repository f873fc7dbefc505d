#!/usr/bin/python3
"""Runs the Orca screen reader of the test's private session, with its debug log as the transcript.

Usage: rodar_orca.py LOG PREFERENCIAS. Every phrase Orca speaks is a "SPEECH OUTPUT: '...'" line of LOG. Orca is
started through its module rather than its launcher: the launcher refuses to start while any other process
of this user is named "orca" (another test's, on another display), and would rename this one so that it
blocked them in turn.
"""
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

from orca import orca  # noqa: E402

orca.getSettingsManager().activate(sys.argv[2], {})
sys.exit(orca.main())
