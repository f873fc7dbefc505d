// `aurora`: the page's background, three drifting blurred colour spots under a faint noise texture; while the
// window rests, drawn as one picture (auroraEmQuadro.ts).
import { useEffect, useRef } from "react";
import { seguirRepouso } from "./auroraEmQuadro";
import "./componentes.css";

export function Aurora() {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => (ref.current ? seguirRepouso(ref.current) : undefined), []);
  return (
    <div className="aurora" aria-hidden="true" ref={ref}>
      <span className="aurora-mancha aurora-a" />
      <span className="aurora-mancha aurora-b" />
      <span className="aurora-mancha aurora-c" />
      <span className="aurora-ruido" />
    </div>
  );
}
