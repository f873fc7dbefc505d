// The page's constants.
export const limites = {
  mensagem: 8000, // longest message text, in characters
  pagina: 60, // messages per page of the conversation view
  ackMs: 10000, // default wait of an acknowledged emit on the real-time channel
  digitandoIntervaloMs: 2000, // least time between two "typing:start" emits
  digitandoParadoMs: 3000, // quiet time after which "typing:stop" goes out
  digitandoExpiraMs: 5000, // lifetime of another user's typing indicator
  entregueMs: 300, // debounce of delivered receipts
  lidaMs: 500, // debounce of read receipts
  edicaoMs: Number.POSITIVE_INFINITY, // editing and deleting for everyone have no time limit
} as const;
