#!/usr/bin/python3
"""Reads the program the way a screen reader does, over the accessibility bus of the test's private session.

Reports, one JSON object per line on standard output, the events a screen reader speaks from: text inserted
into a live region's subtree, children added, focus moves ({"evento": tipo, "papel", "nome", "vivo", "texto"}).
Reads requests, one JSON object per line on standard input, and answers each with {"id": ..., "ok": ...} or
{"id": ..., "erro": ...}:
  {"acao": "arvore", "app": NOME}   the accessible tree of the application whose name contains NOME:
                                    {"papel", "nome", "descricao", "estados", "atributos", "filhos"}
  {"acao": "foco", "app": NOME}     the focused node and its ancestors, innermost first: [{"papel", "nome"}]
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

Atspi.init()
# The library's default reply timeout is under a second; a loaded machine answers a page's tree more slowly.
Atspi.set_timeout(20000, 30000)

ESTADOS = {
    Atspi.StateType.FOCUSED: "focado",
    Atspi.StateType.FOCUSABLE: "focavel",
    Atspi.StateType.MODAL: "modal",
    Atspi.StateType.SHOWING: "visivel",
    Atspi.StateType.CHECKED: "marcado",
    Atspi.StateType.SELECTED: "selecionado",
    Atspi.StateType.SENSITIVE: "ativo",
}


def dizer(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def aplicacao(nome):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and nome in (app.get_name() or ""):
            return app
    raise LookupError("nenhuma aplicação com o nome " + nome)


def atributos(no):
    try:
        return dict(no.get_attributes() or {})
    except GLib.Error:
        return {}


def estados(no):
    conjunto = no.get_state_set()
    return [nome for estado, nome in ESTADOS.items() if conjunto.contains(estado)]


def descrever(no, profundidade=0):
    filhos = []
    if profundidade < 80:
        for i in range(no.get_child_count()):
            filho = no.get_child_at_index(i)
            if filho is not None:
                filhos.append(descrever(filho, profundidade + 1))
    return {
        "papel": no.get_role_name(),
        "nome": no.get_name() or "",
        "descricao": no.get_description() or "",
        "estados": estados(no),
        "atributos": atributos(no),
        "filhos": filhos,
    }


def focado(no, profundidade=0):
    """The deepest focused node: the web view widget and the element inside its page are both focused."""
    if profundidade > 80:
        return None
    for i in range(no.get_child_count()):
        filho = no.get_child_at_index(i)
        if filho is not None:
            achado = focado(filho, profundidade + 1)
            if achado is not None:
                return achado
    return no if no.get_state_set().contains(Atspi.StateType.FOCUSED) else None


def cadeia_do_foco(app):
    no = focado(app)
    cadeia = []
    while no is not None and no != app:
        cadeia.append({"papel": no.get_role_name(), "nome": no.get_name() or ""})
        no = no.get_parent()
    return cadeia


def regiao_viva(no):
    """The `aria-live` value of the node or its nearest ancestor that has one."""
    passos = 0
    while no is not None and passos < 60:
        vivo = atributos(no).get("live") or atributos(no).get("container-live")
        if vivo:
            return vivo
        no = no.get_parent()
        passos += 1
    return None


def texto_de(no):
    try:
        # Asked only of nodes that have text: the toolkit logs a critical for any other (a menu item, say).
        if "Text" in (no.get_interfaces() or []):
            return Atspi.Text.get_text(no, 0, -1)
    except (GLib.Error, TypeError):
        pass
    return no.get_name() or ""


def ao_evento(evento):
    try:
        fonte = evento.source
        dados = {"evento": evento.type, "papel": fonte.get_role_name(), "nome": fonte.get_name() or ""}
        if evento.type.startswith("object:text-changed"):
            dados["texto"] = evento.any_data if isinstance(evento.any_data, str) else ""
        elif evento.type.startswith("object:children-changed") and isinstance(evento.any_data, Atspi.Accessible):
            dados["texto"] = texto_de(evento.any_data)
        elif evento.type.startswith("object:announcement"):
            dados["texto"] = evento.any_data if isinstance(evento.any_data, str) else ""
        dados["vivo"] = regiao_viva(fonte)
        dizer(dados)
    except Exception as e:  # a node that went away while the event was read
        dizer({"evento": evento.type, "falha": str(e)})


ouvinte = Atspi.EventListener.new(ao_evento)
for tipo in ("object:text-changed:insert", "object:children-changed:add", "object:state-changed:focused",
             "object:announcement"):
    ouvinte.register(tipo)


def repetindo(ler_arvore):
    """A walk over a live page meets nodes that went away between two calls (a text node React replaced, a QR
    code that changed): as a screen reader does, it reads again, up to a few times."""
    for tentativa in range(6):
        try:
            return ler_arvore()
        except GLib.Error as e:
            if tentativa == 5 or "does not exist" not in str(e):
                raise
            time.sleep(0.2)


def ler(fonte, _condicao):
    linha = fonte.readline()
    if not linha:
        laco.quit()
        return False
    pedido = json.loads(linha)
    try:
        if pedido["acao"] == "arvore":
            resposta = repetindo(lambda: descrever(aplicacao(pedido["app"])))
        elif pedido["acao"] == "foco":
            resposta = repetindo(lambda: cadeia_do_foco(aplicacao(pedido["app"])))
        else:
            raise ValueError("ação desconhecida: " + pedido["acao"])
        dizer({"id": pedido["id"], "ok": resposta})
    except Exception as e:
        dizer({"id": pedido["id"], "erro": f"{type(e).__name__}: {e}"})
    return True


laco = GLib.MainLoop()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, ler)
dizer({"evento": "pronto"})
laco.run()
