#pragma once
// A MagasinFichiers built in memory from a folder (or from given texts): every file is compressed with
// Brotli, with a gzip copy where it is smaller, as the build tool does, and kept alive by this object.
// For the harness and the tests.

#include <map>
#include <string>
#include <vector>

#include "korvel/magasin_fichiers.hpp"
#include "korvel/resultat.hpp"

namespace korvel::lan {

class MagasinEnMemoire {
 public:
  // path ("/index.html") → bytes
  explicit MagasinEnMemoire(const std::map<std::string, std::string>& fichiers);
  // Every regular file under `dossier`, keyed by "/" + its relative path.
  static Resultat<std::map<std::string, std::string>> lireDossier(const std::string& dossier);

  const MagasinFichiers& magasin() const { return m_magasin; }
  MagasinEnMemoire(const MagasinEnMemoire&) = delete;
  MagasinEnMemoire& operator=(const MagasinEnMemoire&) = delete;

 private:
  std::vector<std::string> m_chemins;
  std::vector<std::string> m_compresses;
  std::vector<std::string> m_gzip;  // empty: none kept
  std::vector<EntreeMagasin> m_entrees;
  MagasinFichiers m_magasin;
};

}  // namespace korvel::lan
