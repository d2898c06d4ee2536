/* A bare WebKitGTK window: the yardstick that the program's whole-process figures are held
 * against. One 1280 x 800 GTK window, one web view filling it, one address loaded; nothing
 * else. With --ipc it also serves the `ipc` URI scheme the way the program's host registers it
 * (secure, CORS-enabled) and answers every request at once with the shape of a successful
 * command answer, which is as fast as a page-to-host round trip can be on this stack.
 *
 * usage: kabuk-bare-window [--ipc] <address>
 */
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

static const char answer_body[] = "null";

static void on_ipc_request(WebKitURISchemeRequest *request, gpointer user_data) {
    (void)user_data;
    GInputStream *stream = g_memory_input_stream_new_from_data(answer_body, sizeof answer_body - 1, NULL);
    WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, sizeof answer_body - 1);
    webkit_uri_scheme_response_set_status(response, 200, NULL);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Kabuk-Response", "ok");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Kabuk-Response");
    /* Lets a CORS preflight through, as the program's answer to OPTIONS does. */
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers); /* takes ownership */
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

int main(int argc, char **argv) {
    gboolean serve_ipc = FALSE;
    const char *address = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--ipc") == 0) {
            serve_ipc = TRUE;
        } else if (!address && argv[i][0] != '-') {
            address = argv[i];
        } else {
            address = NULL;
            break;
        }
    }
    if (!address) {
        fprintf(stderr, "usage: %s [--ipc] <address>\n", argv[0]);
        return 2;
    }

    gtk_init(&argc, &argv);

    WebKitWebContext *context = webkit_web_context_get_default();
    if (serve_ipc) {
        WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
        webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_request, NULL, NULL);
    }

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *web_view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), web_view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), address);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
