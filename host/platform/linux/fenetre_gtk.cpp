// The desktop window: GTK 3 with a WebKitGTK view showing the embedded interface through the
// program's own secure scheme, and the command bridge as a script message handler with reply.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "../../src/executeur_commandes.hpp"
#include "../plateforme.hpp"
#include "korvel/produit.hpp"

namespace korvel::plateforme {

namespace {

struct Fenetre {
  const ContexteApplication& contexte;
  ExecuteurCommandes& commandes;
  ListeLiensAutorises liens;
  std::string prefixeApplication;  // "korvel://app/"
  GtkWidget* fenetre = nullptr;
  WebKitWebView* vue = nullptr;
  std::deque<gint64> reprises{};  // when the page was loaded again after its web process ended
};

// WebKit keeps its own copy of the error, so this one is freed straight away.
void terminerParErreur(WebKitURISchemeRequest* requete, const std::string& chemin) {
  GError* e = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Fichier introuvable : %s", chemin.c_str());
  webkit_uri_scheme_request_finish_error(requete, e);
  g_error_free(e);
}

// Answers each request on the program's scheme from the embedded store; a path that lire cannot
// deliver ends as a not-found error.
void servirFichier(WebKitURISchemeRequest* requete, gpointer donnees) {
  auto* f = static_cast<Fenetre*>(donnees);
  const gchar* brut = webkit_uri_scheme_request_get_path(requete);
  std::string chemin = (brut && *brut) ? brut : "/";
  // Store keys are absolute, so the bare root "/" plus "index.html" gives the key "/index.html".
  if (chemin == "/") chemin += std::string(f->contexte.pageDemarrage);

  auto fichier = f->contexte.fichiers->lire(chemin);
  if (!fichier) return terminerParErreur(requete, chemin);

  const std::string typeComplet(fichier->typeMedia);
  // "text/html; charset=utf-8" is cut to "text/html" for the response's own type, while the header
  // below keeps the full text. Without a semicolon, find returns npos and the whole type remains,
  // as with "image/png".
  const std::string typeSeul = typeComplet.substr(0, typeComplet.find(';'));
  // WebKit may read the stream after this function returns, so the bytes move to a heap string
  // that the GBytes deletes with its last reference. The data pointer must be taken after the
  // move, since a short string keeps its characters inside the object itself.
  auto* contenu = new std::string(std::move(fichier->octets));
  GBytes* octets = g_bytes_new_with_free_func(
      contenu->data(), contenu->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, contenu);
  GInputStream* flux = g_memory_input_stream_new_from_bytes(octets);

  WebKitURISchemeResponse* reponse =
      webkit_uri_scheme_response_new(flux, static_cast<gint64>(g_bytes_get_size(octets)));
  webkit_uri_scheme_response_set_content_type(reponse, typeSeul.c_str());
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Content-Type", typeComplet.c_str());
  soup_message_headers_append(entetes, "Content-Security-Policy", f->contexte.politiqueSecurite.c_str());
  soup_message_headers_append(entetes, "Cache-Control", "no-store");
  // The response takes ownership of the headers, which is why they are not released below.
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);
  webkit_uri_scheme_request_finish_with_response(requete, reponse);

  g_object_unref(reponse);
  g_object_unref(flux);
  g_bytes_unref(octets);
}

// Runs a task on the window's thread; callable from any thread.
void versFilPrincipal(std::function<void()> tache) {
  // The task is moved to the heap because the caller returns before it runs. G_SOURCE_REMOVE makes
  // it run once, and the destroy callback then deletes it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(tache)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// The reply may come after a command ran on the worker: keep the reply and the script context
// alive until then. Runs on the window's thread.
void repondrePont(WebKitScriptMessageReply* reponse, JSCContext* ctx, const Resultat<Reponse>& r) {
  if (!r) {
    webkit_script_message_reply_return_error_message(reponse, r.erreur().c_str());
  } else {
    // A command that succeeds without a result gives the page null; one with a text gives a
    // string.
    JSCValue* resultat =
        r.valeur() ? jsc_value_new_string(ctx, r.valeur()->c_str()) : jsc_value_new_null(ctx);
    webkit_script_message_reply_return_value(reponse, resultat);
    g_object_unref(resultat);
  }
  // Drops the two references taken in surMessagePont, so this function must run exactly once for
  // each submitted message, on success and on error alike.
  webkit_script_message_reply_unref(reponse);
  g_object_unref(ctx);
}

// Receives a message the page posts to the "invoke" handler and passes its text to the executor.
// TRUE tells WebKit that the reply is taken care of, now or later.
gboolean surMessagePont(WebKitUserContentManager*, JSCValue* valeur, WebKitScriptMessageReply* reponse,
                        gpointer donnees) {
  auto* f = static_cast<Fenetre*>(donnees);
  // Answered on the spot, before any extra reference is taken, so there is nothing to release on
  // this path.
  if (!jsc_value_is_string(valeur)) {
    webkit_script_message_reply_return_error_message(reponse, "Message du pont mal formé.");
    return TRUE;
  }
  gchar* texte = jsc_value_to_string(valeur);
  const std::string message(texte);
  g_free(texte);
  // WebKit may let go of the reply once this handler returns. The callback holds plain pointers,
  // so these references are what keeps the reply and the context valid until repondrePont.
  webkit_script_message_reply_ref(reponse);
  auto* ctx = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(valeur)));
  f->commandes.soumettre(message, [reponse, ctx](Resultat<Reponse> r) { repondrePont(reponse, ctx, r); });
  return TRUE;
}

// The program's own files, and the empty documents of the frames it writes into itself (the
// print frame). A data: or blob: document, in the window or in a frame, is nothing the program
// opens: it is refused like any outside page.
bool resteDansLApplication(std::string_view uri, const Fenetre& f) {
  return uri.starts_with(f.prefixeApplication) || uri == "about:blank" || uri == "about:srcdoc";
}

// Only the program's own pages load in the view. Allowed outside links go to the desktop's
// browser; everything else is dropped.
gboolean surDecision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                     gpointer donnees) {
  // FALSE leaves the decision to WebKit's default. The two remaining types, navigation and new
  // window, both carry a navigation action, which the cast below relies on.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* f = static_cast<Fenetre*>(donnees);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view adresse = uri ? uri : "";
  // A new-window request never takes this exit, even for one of the program's own addresses, so no
  // second view opens.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && resteDansLApplication(adresse, *f))
    return FALSE;
  // The result is discarded explicitly because Resultat is nodiscard; the navigation is ignored
  // below whether or not the launch worked.
  if (f->liens.autorise(adresse)) (void)lancerSansAttendre(std::string(adresse));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The session drives the existing view rather than a new one. The main loop delivers this signal,
// by which time executerFenetre has set vue.
WebKitWebView* surCreationVueAutomatisee(WebKitAutomationSession*, gpointer donnees) {
  return static_cast<Fenetre*>(donnees)->vue;
}

void surAutomatisation(WebKitWebContext*, WebKitAutomationSession* session, gpointer donnees) {
  auto* f = static_cast<Fenetre*>(donnees);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(f->contexte.nomProduit).c_str());
  webkit_application_info_set_version(info, produit::versionMajeure, produit::versionMineure,
                                      produit::versionCorrective);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(surCreationVueAutomatisee), f);
}

constexpr std::size_t reprisesMax = 3;
constexpr gint64 fenetreReprisesUs = 60 * G_USEC_PER_SEC;

// A web process that crashed or was stopped for its memory leaves a blank view. The records are
// in the database, so the page is loaded again (back to the lock screen); a page that ends its
// process again and again is not reloaded in a loop: the user is told to restart instead.
void surFinProcessusWeb(WebKitWebView* vue, WebKitWebProcessTerminationReason raison, gpointer donnees) {
  auto* f = static_cast<Fenetre*>(donnees);
  g_warning("web process ended (%s)",
            raison == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash or stop");
  if (raison == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 maintenant = g_get_monotonic_time();
  while (!f->reprises.empty() && maintenant - f->reprises.front() > fenetreReprisesUs)
    f->reprises.pop_front();
  if (f->reprises.size() < reprisesMax) {
    f->reprises.push_back(maintenant);
    webkit_web_view_load_uri(vue, f->contexte.adresseDemarrage().c_str());
    return;
  }
  GtkWidget* message = gtk_message_dialog_new(
      GTK_WINDOW(f->fenetre), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
      "L’affichage s’est arrêté plusieurs fois de suite. Vos fiches sont enregistrées : fermez puis "
      "rouvrez le programme.");
  g_signal_connect(message, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(message);
}

// The view exists and starts loading before the window does, hence the null test. Destroying the
// window also ends gtk_main through its destroy handler.
void surFermetureVue(WebKitWebView*, gpointer donnees) {
  auto* f = static_cast<Fenetre*>(donnees);
  if (f->fenetre) gtk_widget_destroy(f->fenetre);
}

// A WebDriver that starts the program sets this variable; without it no automation session
// can attach to the view.
bool sousAutomatisation() { return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

// Builds the context the view is created in, with its data and cache folders named after the
// program's identifier. The caller owns the returned reference.
WebKitWebContext* creerContexteWeb(Fenetre& f) {
  const std::string id(f.contexte.identifiant);
  gchar* donnees = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  WebKitWebsiteDataManager* gestionnaire =
      webkit_website_data_manager_new("base-data-directory", donnees, "base-cache-directory", cache, nullptr);
  g_free(donnees);
  g_free(cache);
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(gestionnaire);
  g_object_unref(gestionnaire);

  const std::string schema(f.contexte.schemaApplication);
  // Must be registered before the first page load. The handler receives the address of f and no
  // destroy callback, so f stays owned by executerFenetre.
  webkit_web_context_register_uri_scheme(ctx, schema.c_str(), servirFichier, &f, nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(ctx);
  // Marked secure, the scheme counts as a secure context like https, which some web APIs demand;
  // the next call lets it take part in cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(securite, schema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, schema.c_str());

  if (sousAutomatisation()) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started", G_CALLBACK(surAutomatisation), &f);
  }
  return ctx;
}

// The bridge's handler lives in a script world of its own. Its one script is injected in the
// top frame only, and only at the program's origin: a frame (data:, blob:, sandboxed, any
// other) or a page elsewhere has no handler to post to. The page's world reaches it through
// events on the top document, which no cross-origin frame can dispatch there.
constexpr const char* mondePont = "korvel-pont";

// Calls and answers travel as "id:text" and "id:state:text" rather than JSON: a saved file's
// content is tens of megabytes of text, not worth escaping and parsing once more.
constexpr const char* relaisMondePont = R"js((() => {
  const canal = window.webkit.messageHandlers.invoke;
  document.addEventListener('korvel-pont-appel', (e) => {
    const d = e.detail;
    const i = typeof d === 'string' ? d.indexOf(':') : -1;
    if (i < 1) return;
    const id = d.slice(0, i);
    const repondre = (etat, texte) =>
      document.dispatchEvent(new CustomEvent('korvel-pont-reponse', { detail: id + ':' + etat + ':' + texte }));
    canal.postMessage(d.slice(i + 1)).then(
      (v) => (typeof v === 'string' ? repondre('ok', v) : repondre('nul', '')),
      (err) => repondre('erreur', String((err && err.message) || err)));
  });
})();)js";

// The page's side: one object, `window.korvelPont.postMessage(text)` answering a promise, set
// before the page's own scripts run and impossible to replace.
constexpr const char* relaisPage = R"js((() => {
  const attente = new Map();
  let suivant = 0;
  document.addEventListener('korvel-pont-reponse', (e) => {
    const d = e.detail;
    const i = typeof d === 'string' ? d.indexOf(':') : -1;
    const j = i < 0 ? -1 : d.indexOf(':', i + 1);
    const appel = j < 0 ? undefined : attente.get(d.slice(0, i));
    if (!appel) return;
    attente.delete(d.slice(0, i));
    const etat = d.slice(i + 1, j);
    if (etat === 'erreur') appel.rejeter(new Error(d.slice(j + 1)));
    else appel.resoudre(etat === 'ok' ? d.slice(j + 1) : null);
  });
  const postMessage = (texte) => new Promise((resoudre, rejeter) => {
    const id = String(++suivant);
    attente.set(id, { resoudre, rejeter });
    document.dispatchEvent(new CustomEvent('korvel-pont-appel', { detail: id + ':' + String(texte) }));
  });
  Object.defineProperty(window, 'korvelPont', { value: Object.freeze({ postMessage }) });
})();)js";

void installerPont(WebKitUserContentManager* contenu, Fenetre& f) {
  g_signal_connect(contenu, "script-message-with-reply-received::invoke", G_CALLBACK(surMessagePont), &f);
  webkit_user_content_manager_register_script_message_handler_with_reply(contenu, "invoke", mondePont);
  const std::string motif = f.contexte.origineApplication() + "/*";
  const gchar* const seulement[] = {motif.c_str(), nullptr};
  WebKitUserScript* scripts[] = {
      webkit_user_script_new_for_world(relaisMondePont, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mondePont, seulement,
                                       nullptr),
      webkit_user_script_new(relaisPage, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, seulement, nullptr)};
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(contenu, script);
    webkit_user_script_unref(script);
  }
}

WebKitWebView* creerVue(Fenetre& f, WebKitWebContext* ctx, bool gpu) {
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  installerPont(contenu, f);

  auto* vue =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", contenu,
                                   "is-controlled-by-automation", sousAutomatisation(), nullptr));
  g_object_unref(contenu);

  WebKitSettings* reglages = webkit_web_view_get_settings(vue);
  webkit_settings_set_javascript_can_access_clipboard(reglages, TRUE);
  webkit_settings_set_enable_developer_extras(reglages, FALSE);
  // Without a GPU, compositing still goes through the software GL, which keeps Mesa's compiler and
  // the layers' textures in the web process (some 90 MB of its 400 at rest with 50 000 records):
  // the page is drawn without compositing instead. A keystroke's frame is as soon (16 ms); the
  // page's own paint runs on its thread, so an input meets longer waits while a large list loads
  // (some 40 ms at worst against 30).
  if (!gpu)
    webkit_settings_set_hardware_acceleration_policy(reglages, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  g_signal_connect(vue, "decide-policy", G_CALLBACK(surDecision), &f);
  g_signal_connect(vue, "close", G_CALLBACK(surFermetureVue), &f);
  g_signal_connect(vue, "web-process-terminated", G_CALLBACK(surFinProcessusWeb), &f);
  return vue;
}

// The window icon comes from the embedded store like every other interface file.
void poserIcone(GtkWindow* fenetre, const MagasinFichiers& fichiers) {
  // A missing or undecodable icon is not an error: the window simply keeps the default one.
  auto png = fichiers.lire("/icon-256.png");
  if (!png) return;
  GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(chargeur, reinterpret_cast<const guchar*>(png->octets.data()),
                              png->octets.size(), nullptr) &&
      gdk_pixbuf_loader_close(chargeur, nullptr)) {
    // The pixbuf belongs to the loader and is complete only after a successful close; the window
    // takes its own reference before the loader is released.
    gtk_window_set_icon(fenetre, gdk_pixbuf_loader_get_pixbuf(chargeur));
  }
  g_object_unref(chargeur);
}

// Whether the machine has a GPU render node; without one, GL is Mesa's software implementation.
bool gpuPresent() {
  bool noeudRendu = false;
  if (GDir* dri = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const gchar* nom = g_dir_read_name(dri)) {
      if (g_str_has_prefix(nom, "renderD")) {
        noeudRendu = true;
        break;
      }
    }
    g_dir_close(dri);
  }
  return noeudRendu;
}

// Without a GPU the view's GL is Mesa's software one, which compiles a shader program for each new
// kind of drawing on the same cores as the page: the lock screen's first frame took some 120 ms that
// way against 10 ms rastered by the engine on the CPU (and a keystroke's frame went from 2.1x to
// 1.4x Chromium's). The web processes read the choice from the environment they inherit; a value
// the user set is kept.
void rastererSurProcesseur() { g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE); }

}  // namespace

Resultat<Rien> executerFenetre(const ContexteApplication& contexte, const TableCommandes& commandes) {
  const bool gpu = gpuPresent();
  // Before any thread or web process starts.
  if (!gpu) rastererSurProcesseur();
  g_set_prgname(std::string(contexte.identifiant).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return echec("aucun affichage graphique disponible (DISPLAY ou WAYLAND_DISPLAY)");
  }
  // Declared first so that it outlives the view: closing the window finishes the accepted calls.
  ExecuteurCommandes executeur(commandes, versFilPrincipal);
  Fenetre f{contexte, executeur, contexte.liensAutorises(), contexte.origineApplication() + "/"};

  WebKitWebContext* ctx = creerContexteWeb(f);
  f.vue = creerVue(f, ctx, gpu);
  // The web processes start loading the page while the window is being built.
  webkit_web_view_load_uri(f.vue, contexte.adresseDemarrage().c_str());

  f.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(f.fenetre, std::string(contexte.libelleFenetre).c_str());
  gtk_window_set_title(GTK_WINDOW(f.fenetre), std::string(contexte.nomProduit).c_str());
  gtk_window_set_default_size(GTK_WINDOW(f.fenetre), contexte.largeur, contexte.hauteur);
  GdkGeometry limites{};
  limites.min_width = contexte.largeurMin;
  limites.min_height = contexte.hauteurMin;
  gtk_window_set_geometry_hints(GTK_WINDOW(f.fenetre), nullptr, &limites, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(f.fenetre), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(f.fenetre), GTK_WIDGET(f.vue));
  g_signal_connect(f.fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  gtk_widget_show_all(f.fenetre);
  // Decoding the icon loads an image module: after the first frames, not before them.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer p) -> gboolean {
        auto* fen = static_cast<Fenetre*>(p);
        poserIcone(GTK_WINDOW(fen->fenetre), *fen->contexte.fichiers);
        return G_SOURCE_REMOVE;
      },
      &f, nullptr);
  gtk_main();
  g_object_unref(ctx);
  return Rien{};
}

}  // namespace korvel::plateforme
