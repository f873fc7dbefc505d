#!/usr/bin/env python3
"""Draws the 44 x 44 tray icon and writes it as a PNG byte array for the executable.

The image: a speech balloon with curved corners and a short tail at the bottom, filled white, with a dark outline
and a dark smile-shaped curve inside, on a transparent background. The white body reads on a dark panel and the
dark outline on a light one (a bare black outline all but vanished on dark panels). Edges are antialiased by
8 x 8 supersampling.
Output: src/plataforma/linux/icone_bandeja_png.h (committed; run this again only to change the drawing).
"""
import math
import os
import struct
import sys
import zlib

LADO = 44
AMOSTRAS = 8

CORPO_CENTRO = (22.0, 19.0)
CORPO_METADE = (17.0, 13.0)
CORPO_RAIO = 9.0
CAUDA = [(12.0, 29.0), (21.0, 30.5), (10.0, 39.5)]
CONTORNO = 3.0

SORRISO_CENTRO = (22.0, 13.5)
SORRISO_RAIO = 8.0
SORRISO_DE, SORRISO_ATE = math.radians(35), math.radians(145)  # below the centre (y grows downwards)
SORRISO_TRACO = 2.6


def dist_retangulo_arredondado(x, y):
    qx = abs(x - CORPO_CENTRO[0]) - (CORPO_METADE[0] - CORPO_RAIO)
    qy = abs(y - CORPO_CENTRO[1]) - (CORPO_METADE[1] - CORPO_RAIO)
    fora = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return fora + min(max(qx, qy), 0.0) - CORPO_RAIO


def dist_poligono(x, y, vertices):
    d = float("inf")
    dentro = False
    n = len(vertices)
    for i in range(n):
        ax, ay = vertices[i]
        bx, by = vertices[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            dentro = not dentro
    return -d if dentro else d


def dist_sorriso(x, y):
    dx, dy = x - SORRISO_CENTRO[0], y - SORRISO_CENTRO[1]
    angulo = math.atan2(dy, dx)
    if SORRISO_DE <= angulo <= SORRISO_ATE:
        return abs(math.hypot(dx, dy) - SORRISO_RAIO)
    pontas = [(SORRISO_CENTRO[0] + SORRISO_RAIO * math.cos(a), SORRISO_CENTRO[1] + SORRISO_RAIO * math.sin(a))
              for a in (SORRISO_DE, SORRISO_ATE)]
    return min(math.hypot(x - px, y - py) for px, py in pontas)


ESCURO = (0x1b, 0x27, 0x33)
CLARO = (0xff, 0xff, 0xff)


def cor(x, y):
    """The colour at a sample point, or None outside the balloon."""
    balao = min(dist_retangulo_arredondado(x, y), dist_poligono(x, y, CAUDA))
    if abs(balao) <= CONTORNO / 2 or dist_sorriso(x, y) <= SORRISO_TRACO / 2:
        return ESCURO
    if balao < 0:
        return CLARO
    return None


def pixels():
    linhas = []
    for py in range(LADO):
        linha = bytearray()
        for px in range(LADO):
            cores = [cor(px + (i + 0.5) / AMOSTRAS, py + (j + 0.5) / AMOSTRAS)
                     for i in range(AMOSTRAS) for j in range(AMOSTRAS)]
            cheias = [c for c in cores if c is not None]
            if not cheias:
                linha += bytes(4)
                continue
            media = [round(sum(c[k] for c in cheias) / len(cheias)) for k in range(3)]
            linha += bytes((*media, round(255 * len(cheias) / len(cores))))
        linhas.append(bytes(linha))
    return linhas


def filtrar(linhas):
    """Per row, the PNG filter (0 to 4) whose output is smallest."""
    bpp = 4
    saida = bytearray()
    anterior = bytes(len(linhas[0]))
    for linha in linhas:
        candidatos = []
        for tipo in range(5):
            f = bytearray([tipo])
            for i, v in enumerate(linha):
                a = linha[i - bpp] if i >= bpp else 0
                b = anterior[i]
                c = anterior[i - bpp] if i >= bpp else 0
                if tipo == 0:
                    p = 0
                elif tipo == 1:
                    p = a
                elif tipo == 2:
                    p = b
                elif tipo == 3:
                    p = (a + b) // 2
                else:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                f.append((v - p) & 0xFF)
            candidatos.append(bytes(f))
        saida += min(candidatos, key=lambda f: len(zlib.compress(f, 9)))
        anterior = linha
    return bytes(saida)


def png(linhas):
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))
    cabecalho = struct.pack(">IIBBBBB", LADO, LADO, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cabecalho) + bloco(b"IDAT", zlib.compress(filtrar(linhas), 9))
            + bloco(b"IEND", b""))


def main():
    dados = png(pixels())
    raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    destino = os.path.join(raiz, "src", "plataforma", "linux", "icone_bandeja_png.h")
    linhas = [", ".join(f"0x{b:02x}" for b in dados[i:i + 16]) for i in range(0, len(dados), 16)]
    with open(destino, "w") as f:
        f.write("// The tray icon, a 44 x 44 RGBA PNG. Generated by scripts/desenhar_icone_bandeja.py: do not edit.\n")
        f.write("#pragma once\n\n#include <cstddef>\n\nnamespace quorla::plataforma {\n\n")
        f.write("inline constexpr unsigned char icone_bandeja_png[] = {\n    ")
        f.write(",\n    ".join(linhas))
        f.write("};\n\n}  // namespace quorla::plataforma\n")
    if "--png" in sys.argv:
        with open(sys.argv[sys.argv.index("--png") + 1], "wb") as f:
            f.write(dados)
    print(f"{destino}: {len(dados)} bytes of PNG")


if __name__ == "__main__":
    main()
