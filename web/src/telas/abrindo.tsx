// `abrindo`: the splash shown while the page finds out whether a session exists.
import { regiaoDeArraste } from "../shell";
import "./abrindo.css";

export function Abrindo() {
  return (
    <div className="abrindo" aria-busy="true" {...regiaoDeArraste}>
      <img src="/logo.png" alt="Quorla" width={72} height={72} draggable={false} />
    </div>
  );
}
