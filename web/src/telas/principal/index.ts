export { Principal } from "./principal";
