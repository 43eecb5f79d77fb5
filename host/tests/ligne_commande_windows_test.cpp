// Windows only: what reaches cmd when a file or an address is opened.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvel::plateforme
