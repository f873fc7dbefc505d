// The provisional registry "provisorios.json": media id -> Unix second of its first local intake.
//
// One lock for the whole process guards every read, change and write of any account's registry file.
// Lock order: `Estado::banco` may be held when it is taken (midia_faxina); `banco` and `conta` are never
// taken while it is held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorla::midia {

using Provisorios = std::map<std::string, uint64_t>;

std::mutex& trava_provisorios();

// Callers hold trava_provisorios(). Reading never fails: anything but one object of plain unsigned
// integers reads as empty. Writing is compact JSON straight over the file; its failures are ignored.
Provisorios ler_provisorios(const std::filesystem::path& pasta);
void gravar_provisorios(const std::filesystem::path& pasta, const Provisorios& p);

// Adds `id` with the current time unless present (keeping its first time); rewrites the file either way.
void registrar_provisorio(const std::filesystem::path& pasta, const std::string& id);
// Removes the given ids; the file is rewritten only when one was present.
void esquecer_provisorios(const std::filesystem::path& pasta, const std::vector<std::string>& ids);

}  // namespace quorla::midia
