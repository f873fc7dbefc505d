import { createRoot } from "react-dom/client";
import "./tema/tema.css";
import "./estilos.css";
import { Raiz } from "./raiz";

createRoot(document.getElementById("root")!).render(<Raiz />);
