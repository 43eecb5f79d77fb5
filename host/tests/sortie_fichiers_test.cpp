/*
 * Checks name cleaning, base64 decoding, the choice of folder, saving and link opening. The
 * functions that only compute are run over tables of inputs and expected answers. Saving is tested
 * on real files in a temporary folder made for each test, with an opener that records its targets
 * and then fails. These tests read the written file back and list its folder, which shows both the
 * content and any temporary file left over.
 */
#include "sortie_fichiers.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// "..\\..\\win.ini" becomes ".._.._win.ini", and trimming the outer dots leaves "_.._win.ini",
// which still holds ".." and so gives the default. "../x" has no inner pair and survives as "_x".
// Characters of two, three or four bytes each give a single "_".
TEST(NettoyerNom, CasDeNoms) {
  struct Cas {
    const char* brut;
    const char* attendu;
  } cas[] = {
      {"Relevé été 2026.pdf", "Relev_ _t_ 2026.pdf"},
      {"..pdf", "pdf"},
      {"a..b.pdf", "document-korvel.pdf"},
      {"....", "document-korvel.pdf"},
      {"", "document-korvel.pdf"},
      {"../x", "_x"},
      {"/etc/passwd", "_etc_passwd"},
      {"..\\..\\win.ini", "document-korvel.pdf"},
      {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"  .rapport.csv.  ", "rapport.csv"},
      {"tab\tnom.pdf", "tab_nom.pdf"},
      {"Reçu №5 — 😀.pdf", "Re_u _5 _ _.pdf"},
      {"e\xcc\x81t\xc3\xa9.pdf", "e_t_.pdf"},  // decomposed é: a letter and a combining mark
      {"module1-28-11-2026.csv", "module1-28-11-2026.csv"},
  };
  for (const auto& c : cas) EXPECT_EQ(nettoyerNom(c.brut, "document-korvel.pdf"), c.attendu) << c.brut;
  // Trimming the dots empties the name, so the second argument comes back.
  EXPECT_EQ(nettoyerNom("..", "KORVEL"), "KORVEL");
  EXPECT_EQ(nettoyerNom("KORVEL Pecule Pro", "KORVEL"), "KORVEL Pecule Pro");
}

// "/+8=" is 63, 62, 60, or 18 bits: FF, EF and two spare bits that are dropped. "SGVsbA" likewise
// leaves four spare bits after "Hell". The "data:" row fails at its ":", the first character
// outside the alphabet.
TEST(DecoderBase64, CasDeTextes) {
  struct Cas {
    const char* texte;
    bool ok;
    std::string attendu;
  } cas[] = {
      {"SGVsbG8=", true, "Hello"},
      {"SGVs bG8\r\n\t\f", true, "Hello"},
      {"SGVsbA", true, "Hell"},            // no padding
      {"SGVsbG8=ignoré!", true, "Hello"},  // stops at the first "="
      {"SGVsbG8", true, "Hello"},
      {"S", true, ""},  // six bits do not make a byte
      {"", true, ""},
      {"/+8=", true, std::string("\xff\xef", 2)},
      {"SGVs-bG8", false, ""},  // URL-safe alphabet is refused
      {"SGVs_bG8", false, ""},
      {"data:application/pdf;base64,SGVsbG8=", false, ""},
      {"SGVsbG8\xc3\xa9", false, ""},
  };
  for (const auto& c : cas) {
    auto r = decoderBase64(c.texte);
    EXPECT_EQ(r.ok(), c.ok) << c.texte;
    // EXPECT_EQ does not stop the loop, so the value is read only when there is one, even after a
    // mismatch.
    if (c.ok && r.ok()) {
      EXPECT_EQ(r.valeur(), c.attendu) << c.texte;
    } else if (!r.ok()) {
      EXPECT_EQ(r.erreur(), "Caractère base64 invalide");
    }
  }
}

TEST(DossierBase, ReplisDansLOrdre) {
  // The fields are given in declaration order: documents, personnel, donneesLocales, courant.
  // Clearing them one by one uncovers the next fallback each time.
  EnvironnementDossiers env{fs::path("/docs"), fs::path("/home/a"), fs::path("/data"), fs::path("/cwd")};
  EXPECT_EQ(dossierBase(env), fs::path("/docs"));
  env.documents.reset();
  EXPECT_EQ(dossierBase(env), fs::path("/home/a/Documents"));
  env.personnel.reset();
  EXPECT_EQ(dossierBase(env), fs::path("/data"));
  env.donneesLocales.reset();
  EXPECT_EQ(dossierBase(env), fs::path("/cwd"));
}

// Binary mode keeps the bytes as written. A missing file reads as "", just like an empty one.
std::string lire(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only the home folder is set, so saves land under racine/Documents. Setting env.documents would
// take precedence over it.
struct Enregistrement : ::testing::Test {
  void SetUp() override {
    // The process id and the test name keep parallel runs apart; remove_all clears what an
    // interrupted run may have left under the same name.
    racine = fs::temp_directory_path() / ("korvel-essai-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(racine);
    fs::create_directories(racine);
    env.personnel = racine;
  }
  void TearDown() override {
    // Owner rights are restored first, because remove_all needs them to empty the folder.
    fs::permissions(racine, fs::perms::owner_all);
    fs::remove_all(racine);
  }
  // Records the target, then fails, so one opener shows both whether it was called and whether its
  // failure affects the save. The lambda uses `lances` only when called, after the whole fixture
  // is built, so the later declaration of that member does no harm.
  Lanceur lanceur = [this](const std::string& cible) -> Resultat<Rien> {
    lances.push_back(cible);
    return echec("pas de lanceur ici");
  };
  fs::path racine;
  EnvironnementDossiers env;
  std::vector<std::string> lances;
};

TEST_F(Enregistrement, EcritRemplaceEtOuvreSurDemande) {
  // "AAEC" decodes to 00 01 02. The leading zero byte would cut the content short if it were
  // treated as a C string.
  auto premier = enregistrerFichierLocal({"KORVEL Pecule Pro", "Relevé.pdf", "AAEC", false}, env, lanceur);
  ASSERT_TRUE(premier.ok()) << premier.erreur();
  const fs::path attendu = racine / "Documents" / "KORVEL Pecule Pro" / "Relev_.pdf";
  EXPECT_EQ(premier.valeur(), attendu.string());
  EXPECT_EQ(lire(attendu), std::string("\x00\x01\x02", 3));
  EXPECT_TRUE(lances.empty());

  // Same names as before, so this save must replace the three bytes. The line break inside the
  // base64 text is skipped.
  auto second =
      enregistrerFichierLocal({"KORVEL Pecule Pro", "Relevé.pdf", "SGVs\nbG8=", true}, env, lanceur);
  ASSERT_TRUE(second.ok()) << "a failing opener must not fail the save";
  EXPECT_EQ(lire(attendu), "Hello");
  EXPECT_EQ(lances, std::vector<std::string>{attendu.string()});
  // One entry means that the temporary file was renamed, not copied, onto the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(attendu.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left behind";
}

TEST_F(Enregistrement, NomsDangereuxRestentDansLeDossier) {
  // "../../etc" still holds ".." after trimming and falls back to "KORVEL", while "../x" becomes
  // "_x".
  auto r = enregistrerFichierLocal({"../../etc", "../x", "SGVsbG8=", false}, env, lanceur);
  ASSERT_TRUE(r.ok()) << r.erreur();
  EXPECT_EQ(r.valeur(), (racine / "Documents" / "KORVEL" / "_x").string());
}

TEST_F(Enregistrement, RienNEstEcritQuandLeContenuEstInvalide) {
  // "*" is outside the alphabet. Opening is requested, yet the error returns before the folder is
  // created and before the opener is reached.
  auto r = enregistrerFichierLocal({"KORVEL", "a.pdf", "SGVs*bG8=", true}, env, lanceur);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(racine / "Documents"));
  EXPECT_TRUE(lances.empty());
}

TEST_F(Enregistrement, EchecsDuSystemeNommes) {
  // A plain file in the place of "Documents" makes create_directories fail.
  std::ofstream(racine / "Documents") << "un fichier à la place du dossier";
  auto dossier = enregistrerFichierLocal({"KORVEL", "a.pdf", "SGVsbG8=", false}, env, lanceur);
  ASSERT_FALSE(dossier.ok());
  EXPECT_TRUE(dossier.erreur().starts_with("Création dossier impossible : ")) << dossier.erreur();

  fs::remove(racine / "Documents");
  // The temporary file is written normally here and only the rename fails, which exercises the
  // removal that follows it. The one entry counted below is this folder itself.
  fs::create_directories(racine / "Documents" / "KORVEL" / "a.pdf");  // a folder where the file goes
  auto ecriture = enregistrerFichierLocal({"KORVEL", "a.pdf", "SGVsbG8=", false}, env, lanceur);
  ASSERT_FALSE(ecriture.ok());
  EXPECT_TRUE(ecriture.erreur().starts_with("Écriture fichier impossible : ")) << ecriture.erreur();
  EXPECT_EQ(std::distance(fs::directory_iterator(racine / "Documents" / "KORVEL"), fs::directory_iterator()),
            1)
      << "no temporary file left beside the folder in the way";
}

// A user folder with accents (C:\Users\Aïssa on Windows): the answered path is UTF-8, as the interface
// shows it, and names the file written; a missing Documents folder is created on the way.
TEST_F(Enregistrement, DossierPersonnelAccentue) {
  // This folder does not exist yet, so the save has to create three levels: the home folder,
  // "Documents" and the application's folder.
  env.personnel = racine / fs::path(u8"Aïssa Kéïta");
  auto r = enregistrerFichierLocal({"KORVEL Pecule Pro", "a.pdf", "SGVsbG8=", false}, env, lanceur);
  ASSERT_TRUE(r.ok()) << r.erreur();
  const fs::path attendu = *env.personnel / "Documents" / "KORVEL Pecule Pro" / "a.pdf";
  // u8string() holds char8_t, a type distinct from char, so the bytes are copied one by one to
  // compare them with the answer.
  const std::u8string u8 = attendu.u8string();
  EXPECT_EQ(r.valeur(), std::string(u8.begin(), u8.end()));
  EXPECT_EQ(lire(attendu), "Hello");
}

// Directory order is unspecified, so comparing the result with a fixed list is reliable only for a
// single entry.
std::vector<std::string> nomsDans(const fs::path& dossier) {
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(dossier)) noms.push_back(e.path().filename().string());
  return noms;
}

// The cleaned name "Relev_ _t_ " + the letters + ".pdf" fills the system's 255-byte limit exactly.
TEST_F(Enregistrement, NomALaLimiteDuSysteme) {
  // 11 characters before the letters, 240 letters and 4 for ".pdf" make 255. The raw name is 258
  // bytes, since each of its three "é" takes two, so it is the cleaned length that counts.
  const std::string lettres(240, 'a');
  const fs::path dossier = racine / "Documents" / "K";
  auto r = enregistrerFichierLocal({"K", "Relevé été " + lettres + ".pdf", "SGVsbG8=", false}, env, lanceur);
  ASSERT_TRUE(r.ok()) << r.erreur();
  const std::string attendu = "Relev_ _t_ " + lettres + ".pdf";
  ASSERT_EQ(attendu.size(), 255u);
  EXPECT_EQ(lire(dossier / attendu), "Hello");
  EXPECT_EQ(nomsDans(dossier), std::vector<std::string>{attendu}) << "no temporary file left behind";

  // The cleaned name passes 255 bytes. The short temporary name can still be written, so the
  // failure comes at the rename, and the earlier file must remain alone in the folder.
  auto tropLong =
      enregistrerFichierLocal({"K", "é" + lettres + "aaaaaaaaaaaaaa.pdf", "SGVsbG8=", false}, env, lanceur);
  ASSERT_FALSE(tropLong.ok());
  EXPECT_TRUE(tropLong.erreur().starts_with("Écriture fichier impossible : ")) << tropLong.erreur();
  EXPECT_EQ(nomsDans(dossier), std::vector<std::string>{attendu}) << "no temporary file left behind";
}

TEST(ListeLiens, SeulsLesPrefixesAutorisesSortent) {
  ListeLiensAutorises liste{"https://wa.me/", "https://www.korvel-pecule.app/"};
  struct Cas {
    const char* url;
    bool autorise;
  } cas[] = {
      {"https://wa.me/2250700000000?text=Bonjour%20%C3%A0%20vous", true},
      {"https://wa.me/", true},
      {"https://www.korvel-pecule.app/aide", true},
      {"http://wa.me/2250700000000", false},
      {"https://wa.me", false},
      {"https://wa.me.evil.example/", false},
      {"https://evil.example/?https://wa.me/", false},
      {"file:///etc/passwd", false},
      {"HTTPS://WA.ME/", false},
      {"", false},
  };
  std::vector<std::string> lances;
  Lanceur lanceur = [&](const std::string& u) -> Resultat<Rien> {
    lances.push_back(u);
    return Rien{};
  };
  for (const auto& c : cas) {
    auto r = ouvrirUrlExterne(c.url, liste, lanceur);
    EXPECT_EQ(r.ok(), c.autorise) << c.url;
    if (!c.autorise) {
      EXPECT_EQ(r.erreur(),
                "Ouverture refusée : seuls les liens WhatsApp que vous ouvrez vous-même sont autorisés.");
    }
  }
  // Three rows are allowed, so the refused ones never reached the opener.
  EXPECT_EQ(lances.size(), 3u);

  // An accepted address with a failing opener: the error must come back with its prefix, whereas a
  // save ignores it.
  Lanceur enPanne = [](const std::string&) -> Resultat<Rien> { return echec("No such file or directory"); };
  auto r = ouvrirUrlExterne("https://wa.me/1", liste, enPanne);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Ouverture externe impossible : No such file or directory");
}

}  // namespace
}  // namespace korvel
