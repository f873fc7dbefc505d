// The start-up screen, shown while the page finds out whether a session exists.
export function Abrindo() {
  return (
    <div className="abrindo" aria-busy="true">
      <img src="/logo.png" alt="" width={64} height={64} draggable={false} />
    </div>
  );
}
