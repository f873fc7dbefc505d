// Single instance: the hand-over from a later launch, a stale socket, and a new first instance after exit.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

#include "apoio/app_de_teste.h"
#include "laco_glib.h"
#include "plataforma/linux/instancia_unica.h"

namespace quorla::plataforma {
namespace {

using Papel = InstanciaUnica::Papel;
using testes::esperar_ate;

// One call of the hand-over callback, copied so that it can be checked after the callback has
// returned.
struct Entrega {
  std::vector<std::string> argumentos;
  std::string pasta;
};

class InstanciaUnicaTeste : public ::testing::Test {
 protected:
  // Inside the fixture this name hides the system call, so the tests must write ::socket to reach
  // that one.
  std::filesystem::path socket() { return pasta.caminho() / "app.quorla.desktop.sock"; }

  // A later launch runs on another thread, since this one must run the main loop for the first instance.
  Resultado<Papel> segunda_vez(std::vector<std::string> args, std::string cwd) {
    // The arguments are captured by value for the other thread. `outra` is destroyed before the
    // future becomes ready, so the later launch is completely over when its role is read.
    auto futuro = std::async(std::launch::async, [this, args, cwd] {
      InstanciaUnica outra(socket());
      return outra.iniciar(args, cwd, [](auto, auto) {});
    });
    // Polls with a zero wait so that the main loop keeps turning in between. Blocking on the
    // future straight away would stop the first instance from answering, and the later launch
    // waits for that answer.
    esperar_ate([&] { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::milliseconds(10000));
    return futuro.get();
  }

  testes::PastaTemporaria pasta;
};

TEST_F(InstanciaUnicaTeste, SegundaEntregaArgumentosEPasta) {
  std::vector<Entrega> entregas;
  InstanciaUnica primeira(socket());
  auto papel = primeira.iniciar({"quorla"}, "/", [&](auto a, auto p) { entregas.push_back({a, p}); });
  ASSERT_TRUE(papel.ok()) << papel.erro();
  EXPECT_EQ(*papel, Papel::primeira);

  // The explicit length keeps the embedded null: 11 bytes before it, the null itself and 7 after
  // make 19. Without it the string would end after 11 bytes.
  const std::string estranho("\xFF sem utf-8\0 e nulo", 19);
  // The trailing empty argument must arrive too, so the argument count has to survive as well as
  // the text.
  auto r = segunda_vez({"/usr/bin/quorla", "--com-o-sistema", estranho, ""}, "/home/alguém");
  ASSERT_TRUE(r.ok()) << r.erro();
  EXPECT_EQ(*r, Papel::segunda);
  // The later launch knowing its role and the callback having run are separate events, so the
  // delivery is waited for on its own.
  ASSERT_TRUE(esperar_ate([&] { return entregas.size() == 1; }));
  EXPECT_EQ(entregas[0].argumentos, (std::vector<std::string>{"/usr/bin/quorla", "--com-o-sistema", estranho, ""}));
  EXPECT_EQ(entregas[0].pasta, "/home/alguém");

  // A second hand-over shows that the first instance goes on listening after it has served one.
  ASSERT_TRUE(segunda_vez({"quorla"}, "/tmp").ok());
  ASSERT_TRUE(esperar_ate([&] { return entregas.size() == 2; }));
}

TEST_F(InstanciaUnicaTeste, SocketAbandonadoNaoImpedeOInicio) {
  // A crashed instance leaves its socket file behind with nobody listening.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, socket().c_str());
  // Binding creates the socket file, and closing the descriptor does not remove it. As listen was
  // never called, a connection to it is refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(socket()));

  int entregas = 0;
  InstanciaUnica primeira(socket());
  auto papel = primeira.iniciar({"quorla"}, "/", [&](auto, auto) { ++entregas; });
  ASSERT_TRUE(papel.ok()) << papel.erro();
  EXPECT_EQ(*papel, Papel::primeira);
  // The later launch has to reach the new listener, which shows that the abandoned file was really
  // replaced.
  EXPECT_EQ(*segunda_vez({"quorla"}, "/"), Papel::segunda);
  EXPECT_TRUE(esperar_ate([&] { return entregas == 1; }));
}

TEST_F(InstanciaUnicaTeste, DepoisQueAPrimeiraTerminaAProximaEPrimeira) {
  {
    // The inner scope ends the first instance before the checks below; its destructor is what must
    // remove the socket file.
    InstanciaUnica primeira(socket());
    ASSERT_EQ(*primeira.iniciar({"quorla"}, "/", [](auto, auto) {}), Papel::primeira);
  }
  EXPECT_FALSE(std::filesystem::exists(socket()));
  InstanciaUnica nova(socket());
  auto papel = nova.iniciar({"quorla"}, "/", [](auto, auto) {});
  ASSERT_TRUE(papel.ok()) << papel.erro();
  EXPECT_EQ(*papel, Papel::primeira);
}

TEST_F(InstanciaUnicaTeste, LixoNoSocketEIgnorado) {
  int entregas = 0;
  InstanciaUnica primeira(socket());
  ASSERT_EQ(*primeira.iniciar({"quorla"}, "/", [&](auto, auto) { ++entregas; }), Papel::primeira);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, socket().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // These 18 bytes are a web request, not a hand-over. The shutdown that follows marks the end of
  // the data, so the reader is not left expecting more.
  ASSERT_EQ(::write(fd, "GET / HTTP/1.0\r\n\r\n", 18), 18);
  ::shutdown(fd, SHUT_WR);
  // The condition never holds, so this simply runs the loop for 200 ms, time for the first
  // instance to read the bytes before the count is checked to be still zero.
  esperar_ate([] { return false; }, std::chrono::milliseconds(200));
  ::close(fd);
  EXPECT_EQ(entregas, 0);
  EXPECT_EQ(*segunda_vez({"quorla"}, "/"), Papel::segunda);
  EXPECT_TRUE(esperar_ate([&] { return entregas == 1; }));
}

// Connections that send nothing, or stop halfway, never hold the main loop: a launch right after them is
// taken at once, while they are still open.
TEST_F(InstanciaUnicaTeste, ConexaoCaladaNaoPrendeOLaco) {
  int entregas = 0;
  InstanciaUnica primeira(socket());
  ASSERT_EQ(*primeira.iniciar({"quorla"}, "/", [&](auto, auto) { ++entregas; }), Papel::primeira);
  // The descriptors stay open until the end of the test, so the real launch arrives while three
  // unfinished peers are still connected.
  std::vector<int> caladas;
  // The peers stop at different points: before any byte, after 4 bytes and after 14. The last
  // string needs its explicit length because it contains nulls and would otherwise end after 5
  // bytes.
  for (const std::string& inicio : std::vector<std::string>{"", "QRL1", std::string("QRL1\x02\0\0\0\x05\0\0\0ab", 14)}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, socket().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    if (!inicio.empty()) {
      ASSERT_EQ(::write(fd, inicio.data(), inicio.size()), static_cast<ssize_t>(inicio.size()));
    }
    caladas.push_back(fd);
  }
  // Each silent peer used to cost the loop two seconds of waiting: the loop now answers in between.
  int voltas = 0;
  // In the 300 ms below, a free loop has room for about five ticks of 50 ms. Asking for only two
  // leaves slack for a slow machine.
  guint t = g_timeout_add(50, +[](gpointer d) -> gboolean { ++*static_cast<int*>(d); return G_SOURCE_CONTINUE; }, &voltas);
  esperar_ate([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_GE(voltas, 2);
  // The timer holds a pointer to the local counter, so it must be gone before the test returns.
  g_source_remove(t);
  EXPECT_EQ(*segunda_vez({"quorla"}, "/"), Papel::segunda);
  EXPECT_TRUE(esperar_ate([&] { return entregas == 1; }));
  for (int fd : caladas) ::close(fd);
}

TEST(InstanciaUnicaPadrao, NoRuntimeDoUsuario) {
  // The private session that this executable starts itself in exports the variable.
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(InstanciaUnica::socket_padrao(), std::filesystem::path(run) / "app.quorla.desktop.sock");
}

}  // namespace
}  // namespace quorla::plataforma
