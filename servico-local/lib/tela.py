# Captures X windows as PNG files for the demo phone: tela.py FOLDER [XID...]. Each given window becomes
# FOLDER/XID.png; with no window, the whole screen becomes FOLDER/root.png. A window is read by itself, so one
# that others cover (or that an XWayland server shows) is still seen.
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

pasta, janelas = sys.argv[1], sys.argv[2:]
tela = Gdk.Display.get_default()
if tela is None:
    sys.exit("sem tela X: " + os.environ.get("DISPLAY", "(DISPLAY vazio)"))
alvos = [(j, GdkX11.X11Window.foreign_new_for_display(tela, int(j, 0))) for j in janelas] or \
    [("root", Gdk.get_default_root_window())]
for nome, janela in alvos:
    if janela is None:
        continue
    imagem = Gdk.pixbuf_get_from_window(janela, 0, 0, janela.get_width(), janela.get_height())
    if imagem is not None:
        imagem.savev(os.path.join(pasta, nome + ".png"), "png", [], [])
