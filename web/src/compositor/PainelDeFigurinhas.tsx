// `figurinhas-painel`: the sticker picker. Loads the catalogue again each time it opens; a "Recentes" tab while
// there are recent stickers, then one tab per visible pack; a 4-column grid of lazily loaded images.
import { useEffect, useMemo, useState } from "react";
import { Icone } from "../componentes";
import type { Figurinha } from "../saida/tipos";
import { carregarFigurinhas, pacotesVisiveis, useFigurinhas } from "./figurinhas";

export function PainelDeFigurinhas({ escolher, fechar }: { escolher: (f: Figurinha) => void; fechar: () => void }) {
  const pacotes = useFigurinhas((e) => e.pacotes);
  const recentes = useFigurinhas((e) => e.recentes);
  const visiveis = useMemo(() => pacotesVisiveis(pacotes), [pacotes]);
  const [escolhida, setAba] = useState<string>(() => (recentes.length ? "recentes" : (visiveis[0]?.id ?? "recentes")));
  // Opened before any pack was known: the first pack once the catalogue arrives.
  const aba = escolhida === "recentes" && !recentes.length && visiveis.length ? visiveis[0].id : escolhida;

  useEffect(() => {
    void carregarFigurinhas(true);
  }, []);

  const grade = aba === "recentes" ? recentes : (visiveis.find((p) => p.id === aba)?.stickers ?? []);
  return (
    <div className="figurinhas-painel vidro" onMouseLeave={fechar}>
      <div className="figurinhas-abas">
        {recentes.length > 0 && (
          <button type="button" className={`figurinhas-aba${aba === "recentes" ? " ligado" : ""}`} title="Recentes" onClick={() => setAba("recentes")}>
            <Icone nome="relogio" tamanho={18} />
          </button>
        )}
        {visiveis.map((p) => {
          const capa = p.coverUrl || p.stickers[0]?.url;
          return (
            <button type="button" key={p.id} className={`figurinhas-aba${aba === p.id ? " ligado" : ""}`} title={p.title} onClick={() => setAba(p.id)}>
              {capa ? <img src={capa} alt="" loading="lazy" draggable={false} /> : null}
            </button>
          );
        })}
      </div>
      <div className="figurinhas-grade">
        {grade.length === 0 ? (
          <p className="figurinhas-vazio">{visiveis.length ? "Nenhuma figurinha aqui ainda." : "Carregando as figurinhas…"}</p>
        ) : (
          grade.map((f) => (
            <button type="button" key={`${f.packId}/${f.stickerId}`} className="figurinha" title={f.emoji} onClick={() => escolher(f)}>
              <img src={f.url} alt={f.emoji} loading="lazy" draggable={false} />
            </button>
          ))
        )}
      </div>
      <p className="figurinhas-nota">Para criar pacotes ou adicionar os de outras pessoas, use o app no celular.</p>
    </div>
  );
}
