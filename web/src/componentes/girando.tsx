// `girando`: the spinner; `pequeno` is its 16 px form.
import "./componentes.css";

export function Girando({ pequeno = false }: { pequeno?: boolean }) {
  return <span className={pequeno ? "girando pequeno" : "girando"} aria-hidden="true" />;
}
