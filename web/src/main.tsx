import { createRoot } from "react-dom/client";
import "./estilos.css";

// Placeholder root until the interface lands: the page mounts into #root.
function Raiz() {
  return <div className="iniciando" />;
}

createRoot(document.getElementById("root")!).render(<Raiz />);
