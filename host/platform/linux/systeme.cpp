// Opening files and links, and locating the user's folders, on a freedesktop system.

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

#include "../plateforme.hpp"

namespace korvel::plateforme {

Resultat<Rien> lancerSansAttendre(const std::string& cheminOuUrl) {
  // argv, not a shell: the path or address is one argument whatever characters it holds.
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(cheminOuUrl.c_str()), nullptr};
  GError* erreur = nullptr;
  const auto options =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, options, nullptr, nullptr, nullptr, &erreur)) {
    std::string message = erreur ? erreur->message : "g_spawn_async";
    g_clear_error(&erreur);
    return echec(message);
  }
  return Rien{};
}

namespace {
std::optional<std::filesystem::path> variable(const char* nom) {
  const char* v = std::getenv(nom);
  if (!v || !*v) return std::nullopt;
  return std::filesystem::path(v);
}
}  // namespace

EnvironnementDossiers lireEnvironnementDossiers() {
  EnvironnementDossiers env;
  env.personnel = variable("HOME");
  // The XDG documents folder only counts when the user configured one; glib otherwise
  // answers the home folder itself, where files would be scattered.
  if (env.personnel) {
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (documents && std::filesystem::path(documents) != *env.personnel) env.documents = documents;
  }
  env.donneesLocales = variable("XDG_DATA_HOME");
  std::error_code ec;
  env.courant = std::filesystem::current_path(ec);
  return env;
}

}  // namespace korvel::plateforme
