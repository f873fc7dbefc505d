// `aurora`: the page's background, three drifting blurred colour spots under a faint noise texture.
import "./componentes.css";

export function Aurora() {
  return (
    <div className="aurora" aria-hidden="true">
      <span className="aurora-mancha aurora-a" />
      <span className="aurora-mancha aurora-b" />
      <span className="aurora-mancha aurora-c" />
      <span className="aurora-ruido" />
    </div>
  );
}
