// Start-up failures: without a display the application cannot be built, and says so.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { executavel } from "./lib/ambiente.js";

test("a failure to build the application prints 'erro ao iniciar o Quorla' and ends the process", () => {
  const casa = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-sem-tela-"));
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "quorla-run-"));
  try {
    const r = spawnSync(executavel, [], {
      env: { PATH: process.env.PATH, HOME: casa, XDG_RUNTIME_DIR: runtime, XDG_DATA_HOME: path.join(casa, "d") },
      encoding: "utf8",
      timeout: 20000,
    });
    assert.notEqual(r.status, 0);
    assert.match(r.stderr, /^erro ao iniciar o Quorla: /m);
  } finally {
    fs.rmSync(casa, { recursive: true, force: true });
    fs.rmSync(runtime, { recursive: true, force: true });
  }
});
