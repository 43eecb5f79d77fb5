/*
 * Looks files up by exact path in a sorted table; one lookup serves the existence test, the stored
 * gzip body and the Brotli decompression. Reading allocates a new string, while the gzip body is a
 * view of the entry's own bytes.
 */
#include "korvel/magasin_fichiers.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace korvel {

const EntreeMagasin* MagasinFichiers::trouver(std::string_view chemin) const {
  auto it = std::lower_bound(m_entrees.begin(), m_entrees.end(), chemin,
                             [](const EntreeMagasin& e, std::string_view c) { return e.chemin < c; });
  // The search stops at the first path not below the one asked for: with "/a" and "/c", asking for
  // "/b" lands on "/c", so equality must be checked.
  if (it == m_entrees.end() || it->chemin != chemin) return nullptr;
  return &*it;
}

bool MagasinFichiers::contient(std::string_view chemin) const { return trouver(chemin) != nullptr; }

std::optional<std::string_view> MagasinFichiers::gzip(std::string_view chemin) const {
  const EntreeMagasin* entree = trouver(chemin);
  if (!entree || !entree->gzip) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(entree->gzip), entree->tailleGzip);
}

std::optional<FichierEmbarque> MagasinFichiers::lire(std::string_view chemin) const {
  const EntreeMagasin* entree = trouver(chemin);
  if (!entree) return std::nullopt;
  std::string octets(entree->tailleOriginale, '\0');
  // Passed in as the buffer's capacity, and overwritten with the count of bytes actually decoded.
  std::size_t taille = octets.size();
  BrotliDecoderResult r = BrotliDecoderDecompress(entree->tailleCompressee, entree->compresse, &taille,
                                                  reinterpret_cast<std::uint8_t*>(octets.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || taille != entree->tailleOriginale) return std::nullopt;
  return FichierEmbarque{std::move(octets), typeMediaSelonChemin(chemin)};
}

}  // namespace korvel
