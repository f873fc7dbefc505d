// The failure texts of the phone-history import, shown to the page as they are.
#pragma once

namespace quorla::banco::textos_historico {

// "{}": the HTTP client's text.
inline constexpr const char* sem_conexao = "Não deu para baixar o histórico: {}";
// "{}": the status code, a space and its reason phrase.
inline constexpr const char* status_ruim = "Não deu para baixar o histórico ({})";
inline constexpr const char* chave_invalida = "Chave do histórico inválida";
inline constexpr const char* arquivo_invalido = "Arquivo do histórico inválido";
inline constexpr const char* chave_errada = "O histórico não abriu com a chave deste computador";
inline constexpr const char* corrompido = "Histórico corrompido";
inline constexpr const char* formato_desconhecido = "Histórico em formato desconhecido";
inline constexpr const char* outra_conta = "Este histórico é de outra conta";
// "{}": the limit in MiB.
inline constexpr const char* pacote_grande = "O arquivo do histórico passa do limite de {} MiB";
inline constexpr const char* documento_grande = "O histórico descompactado passa do limite de {} MiB";

}  // namespace quorla::banco::textos_historico
