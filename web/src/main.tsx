import { createRoot } from "react-dom/client";
import "./tema/tema.css";
import "./estilos.css";
import { Raiz } from "./raiz";
import { Principal } from "./telas/principal";
import { Entrar } from "./telas/entrar";
import { vigiarRepouso } from "./tema/repouso";
import { instalarSombrasDasBolhas } from "./tema/sombrasDasBolhas";

vigiarRepouso();
instalarSombrasDasBolhas();

createRoot(document.getElementById("root")!).render(<Raiz telas={{ login: () => <Entrar />, pronto: () => <Principal /> }} />);
