#!/usr/bin/env python3
"""Draws the Quorla logo (1024 x 1024, 8-bit RGB PNG): a speech-bubble ring with a tail on a teal field.

With --icones FOLDER it draws the same picture as the application icons instead (8-bit RGBA PNGs, opaque):
FOLDER/32x32.png, 128x128.png and 128x128@2x.png (256 x 256), each sampled 4 x 4 times per pixel. They are
committed in config/icons/; run this again only to change the drawing.
"""
import math
import struct
import sys
import zlib

N = 1024


def pixel(x, y):
    # Background: vertical teal gradient.
    t = y / (N - 1)
    fundo = (int(18 + 20 * t), int(140 - 40 * t), int(126 - 30 * t))
    cx, cy = N / 2, N / 2 - 20
    d = math.hypot(x - cx, y - cy)
    # Ring of the bubble, antialiased over one pixel.
    r_ext, r_int = 330, 235
    cobertura = max(0.0, min(1.0, r_ext - d + 0.5)) * max(0.0, min(1.0, d - r_int + 0.5))
    # Tail: a wedge below right of the ring.
    if 0 <= x - cx <= 330 and 0 <= y - cy <= 360:
        u, v = (x - cx) / 330, (y - cy) / 360
        if v > 0.55 and abs(u - v) < 0.13 and v < 1.0:
            cobertura = 1.0
    branco = (250, 252, 250)
    return tuple(int(f + (b - f) * cobertura) for f, b in zip(fundo, branco))


def escrever_png(caminho, lado, tipo_de_cor, linhas):
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF)

    cabecalho = struct.pack(">IIBBBBB", lado, lado, 8, tipo_de_cor, 0, 0, 0)
    with open(caminho, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cabecalho) + bloco(b"IDAT", zlib.compress(bytes(linhas), 9)) + bloco(b"IEND", b""))


def png(caminho):
    linhas = bytearray()
    for y in range(N):
        linhas.append(0)
        for x in range(N):
            linhas.extend(pixel(x, y))
    escrever_png(caminho, N, 2, linhas)


def icone(caminho, lado, amostras=4):
    passo = N / lado
    linhas = bytearray()
    for y in range(lado):
        linhas.append(0)
        for x in range(lado):
            soma = [0, 0, 0]
            for j in range(amostras):
                for i in range(amostras):
                    c = pixel((x + (i + 0.5) / amostras) * passo, (y + (j + 0.5) / amostras) * passo)
                    soma = [a + b for a, b in zip(soma, c)]
            linhas.extend(round(v / amostras**2) for v in soma)
            linhas.append(255)
    escrever_png(caminho, lado, 6, linhas)


ICONES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}

if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--icones":
        for nome, lado in ICONES.items():
            icone(f"{sys.argv[2]}/{nome}", lado)
    else:
        png(sys.argv[1])
