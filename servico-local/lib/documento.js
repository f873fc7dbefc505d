// The seeded document, written at start (nothing binary is committed): Bruno's one-page November report as a
// plain PDF 1.4 with the two standard Helvetica faces, a few lines of text and a bar chart.

// Text in a PDF string literal: WinAnsi bytes (Latin-1 covers the Portuguese letters used), with the three
// characters the syntax reserves escaped.
const literal = (texto) => "(" + texto.replace(/[\\()]/g, (c) => "\\" + c) + ")";

function texto(x, y, tamanho, fonte, conteudo) {
  return `BT /${fonte} ${tamanho} Tf ${x} ${y} Td ${literal(conteudo)} Tj ET`;
}

// The page's drawing: the heading, a summary and one bar per week.
function pagina() {
  const semanas = [["Semana 1", 28], ["Semana 2", 35], ["Semana 3", 31], ["Semana 4", 42]];
  const linhas = [
    "0.08 0.2 0.36 rg", texto(56, 760, 22, "F2", "Relatório de novembro"),
    "0.35 0.4 0.47 rg", texto(56, 738, 11, "F1", "Bruno Lima · 30/11/2026"),
    "0.8 0.84 0.9 RG 1 w 56 724 m 539 724 l S",
    "0.1 0.12 0.15 rg", texto(56, 694, 13, "F2", "Resumo"),
    texto(56, 674, 11, "F1", "Clientes novos: 136 (mais 18% que outubro)"),
    texto(56, 658, 11, "F1", "Pedidos entregues no prazo: 97%"),
    texto(56, 642, 11, "F1", "Próximo passo: abrir o atendimento aos sábados."),
    texto(56, 604, 13, "F2", "Clientes novos por semana"),
  ];
  semanas.forEach(([rotulo, valor], i) => {
    const x = 76 + i * 110;
    linhas.push("0.29 0.56 0.8 rg", `${x} 420 60 ${valor * 4} re f`);
    linhas.push("0.1 0.12 0.15 rg", texto(x + 20, 428 + valor * 4, 11, "F2", String(valor)));
    linhas.push(texto(x + 4, 402, 10, "F1", rotulo));
  });
  linhas.push("0.6 0.64 0.7 RG 0.5 w 60 420 m 520 420 l S");
  return linhas.join("\n");
}

// Objects 1..n in order, then the cross-reference table with each object's byte offset.
function pdf(objetos) {
  const partes = [Buffer.from("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let tamanho = partes[0].length;
  const posicoes = [];
  objetos.forEach((corpo, i) => {
    posicoes.push(tamanho);
    const b = Buffer.from(`${i + 1} 0 obj\n${corpo}\nendobj\n`, "latin1");
    partes.push(b);
    tamanho += b.length;
  });
  const xref = [`xref\n0 ${objetos.length + 1}\n0000000000 65535 f \n`,
    ...posicoes.map((p) => String(p).padStart(10, "0") + " 00000 n \n"),
    `trailer\n<< /Size ${objetos.length + 1} /Root 1 0 R >>\nstartxref\n${tamanho}\n%%EOF\n`].join("");
  partes.push(Buffer.from(xref, "latin1"));
  return Buffer.concat(partes);
}

export function relatorioDeNovembro() {
  const conteudo = pagina();
  const fonte = (nome) => `<< /Type /Font /Subtype /Type1 /BaseFont /${nome} /Encoding /WinAnsiEncoding >>`;
  return pdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R " +
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
    `<< /Length ${Buffer.byteLength(conteudo, "latin1")} >>\nstream\n${conteudo}\nendstream`,
    fonte("Helvetica"),
    fonte("Helvetica-Bold"),
  ]);
}
