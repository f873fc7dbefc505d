// A stand-in for the desktop shell in unit tests: a temporary data folder, and a record of what the core
// asked of the window, tray and badge. The vault keeps entries in memory (the real secret store is tested
// against gnome-keyring in tests/plataforma).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "porta/aplicativo.h"

namespace quorla::testes {

// A fresh temporary folder, removed with its contents at destruction.
class PastaTemporaria {
 public:
  PastaTemporaria();
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

class AppDeTeste : public plataforma::Aplicativo {
 public:
  AppDeTeste();

  void mostrar_janela_principal() override { registrar("mostrar"); }
  void esconder_janela_principal() override { registrar("esconder"); }
  void minimizar_janela_principal() override { registrar("minimizar"); }
  void sair(int codigo) override { registrar("sair " + std::to_string(codigo)); }
  Feito criar_bandeja(AcoesDaBandeja acoes) override {
    registrar("criar bandeja");
    bandeja = std::move(acoes);
    return feito();
  }
  Feito definir_bandeja_visivel(bool v) override {
    registrar(v ? "bandeja visivel" : "bandeja invisivel");
    bandeja_visivel_ = v;
    return feito();
  }
  bool bandeja_aparece() override { return bandeja_visivel_ && ha_bandeja_no_desktop; }
  void definir_selo(int64_t total) override { registrar("selo " + std::to_string(total)); }
  Resultado<std::filesystem::path> pasta_base_de_dados() override { return dados_; }
  std::filesystem::path pasta_de_downloads() override { return raiz_.caminho() / "Downloads"; }
  Resultado<bool> inicio_automatico_ligado() override { return inicio_automatico_; }
  Feito definir_inicio_automatico(bool ligar) override {
    inicio_automatico_ = ligar;
    return feito();
  }
  bool iniciado_com_o_sistema() const override { return com_o_sistema; }
  Feito abrir_com_o_sistema(const std::filesystem::path& a) override {
    registrar("abrir " + a.string());
    return feito();
  }
  Feito mostrar_na_pasta(const std::filesystem::path& a) override {
    if (ao_revelar) ao_revelar();
    registrar("revelar " + a.string());
    return feito();
  }
  bool escolhido_pelo_usuario(const std::filesystem::path& a) override {
    std::lock_guard g(mutex_);
    return !exigir_escolha || escolhidos_.contains(a);
  }
  // Marks a file as chosen in the open dialog.
  void escolher(const std::filesystem::path& a) {
    std::lock_guard g(mutex_);
    escolhidos_.insert(a);
  }
  Resultado<std::optional<std::string>> cofre_ler(const std::string& nome) override;
  Feito cofre_gravar(const std::string& nome, const std::string& valor) override;
  Feito cofre_apagar(const std::string& nome) override;

  // What the core asked, in order.
  std::vector<std::string> chamadas();
  const std::filesystem::path& raiz() const { return raiz_.caminho(); }
  const std::filesystem::path& dados() const { return dados_; }

  bool com_o_sistema = false;
  bool ha_bandeja_no_desktop = true;  // false: no watcher and no XEmbed tray
  // Off: every path counts as chosen (for tests about what is done with the file, not where it came from).
  bool exigir_escolha = false;
  std::function<void()> ao_revelar;  // runs inside mostrar_na_pasta, as long as a file manager takes
  std::function<void()> ao_usar_cofre;  // runs at the start of each vault call, as long as an unlock prompt takes
  AcoesDaBandeja bandeja;  // the handlers given to criar_bandeja

 private:
  void registrar(std::string s);

  PastaTemporaria raiz_;
  std::filesystem::path dados_;
  std::mutex mutex_;
  std::vector<std::string> chamadas_;
  std::map<std::string, std::string> cofre_;
  std::set<std::filesystem::path> escolhidos_;
  bool inicio_automatico_ = false;
  bool bandeja_visivel_ = true;
};

}  // namespace quorla::testes
