// The floor of the cold-start benchmark: a bare GTK window with a WebKitGTK view showing a
// one-line page, startable by WebKitWebDriver like the real program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

namespace {

// The mark is set from the second of two nested animation frame callbacks, so the first frame has
// had its turn before the timing is recorded.
constexpr const char* kPage =
    "<!doctype html><p>Bonjour</p><script>requestAnimationFrame(() => requestAnimationFrame(() => "
    "performance.mark('korvel-ecran-pret')));</script>";

WebKitWebView* vue = nullptr;
GtkWidget* fenetre = nullptr;

// Gives the automation session the view main has already built, so vue must be set before the main
// loop delivers this signal.
WebKitWebView* surCreationVue(WebKitAutomationSession*, gpointer) { return vue; }

void surAutomatisation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "fenetre-nue");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(surCreationVue), nullptr);
}

// Destroying the window fires its destroy handler, gtk_main_quit, which lets main return from
// gtk_main and exit with 0.
void surFermeture(WebKitWebView*, gpointer) { gtk_widget_destroy(fenetre); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool automatise = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  WebKitWebContext* ctx = webkit_web_context_new();
  if (automatise) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started", G_CALLBACK(surAutomatisation), nullptr);
  }
  // The web context and the automation flag can only be given while the view is being constructed,
  // hence g_object_new. WebKit also requires the flag on a view returned from create-web-view.
  vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "is-controlled-by-automation",
                                     automatise, nullptr));
  g_signal_connect(vue, "close", G_CALLBACK(surFermeture), nullptr);
  fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(fenetre), 1200, 800);
  gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
  g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(vue, kPage, "about:blank");
  gtk_widget_show_all(fenetre);
  gtk_main();
  g_object_unref(ctx);
  return 0;
}
