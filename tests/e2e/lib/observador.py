#!/usr/bin/python3
"""Plays the desktop panel on the test's private session bus.

Owns org.kde.StatusNotifierWatcher and reports, one JSON object per line on standard output, every tray item
that registers ("registrado") or whose bus name goes away ("saiu"), and every launcher badge update ("selo").
Reads requests, one JSON object per line on standard input, and answers each with {"id": ..., "ok": ...} or
{"id": ..., "erro": ...}:
  {"acao": "ativar", "servico": S}            left click: the item's Activate
  {"acao": "menu", "servico": S}              the menu's items: [{"id", "rotulo", "tipo"}]
  {"acao": "clicar", "servico": S, "item": N} the menu's "clicked" event for item id N
  {"acao": "propriedades", "servico": S}      the item's properties (ToolTip as its title text)
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>"""

barramento = Gio.bus_get_sync(Gio.BusType.SESSION, None)
itens = []


def dizer(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def chamar_metodo(conexao, remetente, caminho, interface, metodo, parametros, chamada):
    if metodo == "RegisterStatusNotifierItem":
        servico = parametros.unpack()[0]
        if servico.startswith("/"):  # an object path: the item is on the caller's connection
            servico = remetente
        itens.append(servico)
        dizer({"evento": "registrado", "servico": servico})

        def saiu(_c, nome):
            if nome in itens:
                itens.remove(nome)
            dizer({"evento": "saiu", "servico": nome})
        Gio.bus_watch_name_on_connection(barramento, servico, Gio.BusNameWatcherFlags.NONE, None, saiu)
    chamada.return_value(None)


def ler_propriedade(conexao, remetente, caminho, interface, nome):
    if nome == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", itens)
    if nome == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def ao_selo(_c, remetente, caminho, interface, sinal, parametros):
    uri, props = parametros.unpack()
    dizer({"evento": "selo", "uri": uri, "count": props.get("count"), "visivel": props.get("count-visible")})


def chamar(servico, caminho, interface, metodo, parametros):
    return barramento.call_sync(servico, caminho, interface, metodo, parametros, None, Gio.DBusCallFlags.NONE,
                                5000, None).unpack()


def atender(pedido):
    acao, servico = pedido["acao"], pedido.get("servico")
    if acao == "ativar":
        chamar(servico, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))
        return True
    if acao == "menu":
        _rev, (_id, _props, filhos) = chamar(servico, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                             GLib.Variant("(iias)", (0, -1, [])))
        return [{"id": f[0], "rotulo": f[1].get("label"), "tipo": f[1].get("type")} for f in filhos]
    if acao == "clicar":
        chamar(servico, "/MenuBar", "com.canonical.dbusmenu", "Event",
               GLib.Variant("(isvu)", (pedido["item"], "clicked", GLib.Variant("i", 0), 0)))
        return True
    if acao == "propriedades":
        (props,) = chamar(servico, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)))
        props = dict(props)
        props["ToolTip"] = props["ToolTip"][2]
        props["IconPixmap"] = [[w, h, len(b)] for w, h, b in props["IconPixmap"]]
        for k in ("OverlayIconPixmap", "AttentionIconPixmap"):
            props[k] = len(props[k])
        return props
    raise ValueError("ação desconhecida: " + acao)


def ao_ler(canal, _condicao):
    linha = canal.readline()
    if not linha:
        laco.quit()
        return False
    pedido = json.loads(linha)
    try:
        dizer({"id": pedido.get("id"), "ok": atender(pedido)})
    except Exception as e:  # the test reads the failure
        dizer({"id": pedido.get("id"), "erro": str(e)})
    return True


info = Gio.DBusNodeInfo.new_for_xml(XML)
barramento.register_object("/StatusNotifierWatcher", info.interfaces[0], chamar_metodo, ler_propriedade, None)
barramento.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                            Gio.DBusSignalFlags.NONE, ao_selo)
Gio.bus_own_name_on_connection(barramento, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                               lambda *_: dizer({"evento": "pronto"}), None)
canal = GLib.IOChannel.unix_new(sys.stdin.fileno())
GLib.io_add_watch(canal, GLib.IO_IN | GLib.IO_HUP, ao_ler)
laco = GLib.MainLoop()
laco.run()
