// Windows only: what reaches cmd when a file or an address is opened, and where files are saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>

#include "../platform/plateforme.hpp"
#include "ligne_commande.hpp"

namespace korvel::plateforme {
namespace {

TEST(LigneCommandeOuvrir, CibleToujoursEntreGuillemets) {
  struct Cas {
    const wchar_t* cible;
    const wchar_t* ligne;
  };
  const Cas cas[] = {
      {L"C:\\Users\\Aïssa\\Documents\\KORVEL Pecule Pro\\Relev_.pdf",
       L"cmd.exe /C start \"\" \"C:\\Users\\Aïssa\\Documents\\KORVEL Pecule Pro\\Relev_.pdf\""},
      // Metacharacters of cmd stay inside the quotes: no second command.
      {L"https://wa.me/242060000000?text=a&calc.exe|x^(y)<z>",
       L"cmd.exe /C start \"\" \"https://wa.me/242060000000?text=a&calc.exe|x^(y)<z>\""},
      {L"C:\\Tom & Jerry\\Documents\\f.pdf", L"cmd.exe /C start \"\" \"C:\\Tom & Jerry\\Documents\\f.pdf\""},
  };
  for (const auto& c : cas) {
    auto r = ligneCommandeOuvrir(c.cible);
    ASSERT_TRUE(r.ok()) << r.erreur();
    EXPECT_EQ(r.valeur(), c.ligne);
  }
}

TEST(LigneCommandeOuvrir, RefuseCeQueCmdNePeutCiter) {
  for (const wchar_t* cible :
       {L"", L"https://wa.me/1?text=\"&calc.exe&\"", L"C:\\a\nb.pdf", L"C:\\a\x7f.pdf"}) {
    EXPECT_FALSE(ligneCommandeOuvrir(cible).ok()) << "accepted a target cmd would re-read";
  }
}

// Sets (or removes) one environment variable for the life of the object, through the wide API as the
// host reads it.
class Variable {
 public:
  Variable(const wchar_t* nom, const wchar_t* valeur) : m_nom(nom) {
    wchar_t ancienne[32768];
    const DWORD n = ::GetEnvironmentVariableW(nom, ancienne, 32768);
    if (n > 0 && n < 32768) m_ancienne = std::wstring(ancienne, n);
    ::SetEnvironmentVariableW(nom, valeur);
  }
  ~Variable() { ::SetEnvironmentVariableW(m_nom, m_ancienne ? m_ancienne->c_str() : nullptr); }

 private:
  const wchar_t* m_nom;
  std::optional<std::wstring> m_ancienne;
};

TEST(DossiersWindows, DocumentsDuProfilPuisDonneesLocalesPuisDossierCourant) {
  namespace fs = std::filesystem;
  {
    Variable profil(L"USERPROFILE", L"C:\\Users\\A\u00efssa");
    Variable donnees(L"LOCALAPPDATA", L"C:\\Users\\A\u00efssa\\AppData\\Local");
    EXPECT_EQ(dossierBase(lireEnvironnementDossiers()), fs::path(L"C:\\Users\\A\u00efssa\\Documents"))
        << "the accent of the user's name survives";
  }
  {
    Variable profil(L"USERPROFILE", nullptr);
    Variable donnees(L"LOCALAPPDATA", L"C:\\Local");
    EXPECT_EQ(dossierBase(lireEnvironnementDossiers()), fs::path(L"C:\\Local"));
  }
  {
    Variable profil(L"USERPROFILE", L"relatif");  // names no user folder
    Variable donnees(L"LOCALAPPDATA", nullptr);
    const EnvironnementDossiers env = lireEnvironnementDossiers();
    EXPECT_EQ(dossierBase(env), fs::current_path());
  }
}

}  // namespace
}  // namespace korvel::plateforme
