#pragma once
// The interface files kept Brotli-compressed inside the executable, keyed by absolute path
// ("/index.html", "/assets/index-….js"), most with a gzip copy beside for the network's phones. The
// window's scheme handler and the local-network server read the same store.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

struct FichierEmbarque {
  std::string octets;
  std::string_view typeMedia;
};

// One compressed file as the build tool lays it out in generated source.
struct EntreeMagasin {
  std::string_view chemin;
  const unsigned char* compresse;
  std::size_t tailleCompressee;
  std::size_t tailleOriginale;
  // The whole gzip body of the same bytes, or null where gzip would not make it smaller (images).
  const unsigned char* gzip = nullptr;
  std::size_t tailleGzip = 0;
};

class MagasinFichiers {
 public:
  // Entries must be sorted by path (the build tool emits them so).
  explicit MagasinFichiers(std::span<const EntreeMagasin> entrees) : m_entrees(entrees) {}

  // Decompressed bytes and media type, or nothing when the path is not embedded or its data
  // does not decompress to the recorded size.
  std::optional<FichierEmbarque> lire(std::string_view chemin) const;
  bool contient(std::string_view chemin) const;
  // The stored gzip body of the file, or nothing (not embedded, or kept without a gzip copy).
  std::optional<std::string_view> gzip(std::string_view chemin) const;
  std::size_t taille() const { return m_entrees.size(); }
  std::span<const EntreeMagasin> entrees() const { return m_entrees; }

 private:
  const EntreeMagasin* trouver(std::string_view chemin) const;
  std::span<const EntreeMagasin> m_entrees;
};

// Media type from the file ending, ASCII case-insensitive; "application/octet-stream" when
// unknown. Shared by the embedded store and the server's development-copy fall-back.
std::string_view typeMediaSelonChemin(std::string_view chemin);

// The store generated from the built interface (linked into the desktop program only).
const MagasinFichiers& magasinInterface();

}  // namespace korvel
