/* The C interface between the executable and the web view engine module (libkabuk-webkit.so).
 *
 * The executable links GTK only and opens the module at run time; the module links WebKitGTK
 * and holds nothing but adapter code. Every decision (bridge answers, window events) stays in
 * the executable: the module hands page requests back through the hooks below.
 *
 * All calls happen on the main thread. Texts are UTF-8 and NUL-terminated unless a size is
 * given. */
#ifndef KABUK_HOST_LINUX_ENGINE_ABI_H
#define KABUK_HOST_LINUX_ENGINE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KABUK_ENGINE_ABI_VERSION 2u
#define KABUK_ENGINE_ENTRY_SYMBOL "kabuk_engine_entry"

typedef struct KabukEngineHeader {
    const char* name;
    const char* value;
} KabukEngineHeader;

/* A request to the local IPC scheme, body read in full. Valid during the hook call only, and
 * only until the hook answers it or lets it go. */
typedef struct KabukEngineRequest {
    const char* method;
    const char* path;
    const KabukEngineHeader* headers;
    size_t header_count;
    const uint8_t* body;
    size_t body_size;
} KabukEngineRequest;

/* One pending request. Ends with exactly one call of respond() or release(). */
typedef struct KabukEngineResponder KabukEngineResponder;

typedef struct KabukEngineView KabukEngineView;

/* Implemented by the executable. `data` is KabukEngineViewOptions.hooks_data. */
typedef struct KabukEngineHooks {
    void (*ipc_request)(void* data, const KabukEngineRequest* request, KabukEngineResponder* responder);
    void (*posted_message)(void* data, const char* text, size_t size, const char* source_address);
    /* The page closed itself: the web view widget has been destroyed. */
    void (*closed)(void* data);
    /* The engine's process for the page ended (a crash, a memory limit) while the view lives on.
     * `shown_address` is the last page address the view had, "" when none; `stopped_page_up`
     * is nonzero while the view still shows the page of show_stopped_page(). */
    void (*process_ended)(void* data, const char* shown_address, int stopped_page_up);
} KabukEngineHooks;

typedef struct KabukEngineViewOptions {
    void* container;               /* GtkContainer* that receives the web view */
    const char* data_folder;       /* NULL: the engine's own default location */
    const char* download_folder;   /* where downloads are saved */
    const char* page_address;
    const char* const* scripts;    /* injected at document start, top frame, in order */
    size_t script_count;
    const char* user_agent;        /* NULL: the engine's own */
    const char* proxy_server;      /* NULL: no proxy; else "<scheme>://<host>:<port>" */
    int javascript_enabled;
    int autoplay_without_gesture;
    int take_focus;
    const KabukEngineHooks* hooks;
    void* hooks_data;
} KabukEngineViewOptions;

typedef struct KabukEngineApi {
    uint32_t abi_version;
    /* The engine's version text ("2.50.6"), or NULL when it is not usable. Static storage. */
    const char* (*engine_version)(void);
    /* NULL on failure, with *error set to a text to free with free_text(). */
    KabukEngineView* (*create_view)(const KabukEngineViewOptions* options, char** error);
    /* The web view's GtkWidget*, NULL once the page has closed itself. */
    void* (*view_widget)(KabukEngineView* view);
    void (*evaluate_script)(KabukEngineView* view, const char* script, size_t size);
    /* Destroys the widget if it still exists and frees the view. */
    void (*destroy_view)(KabukEngineView* view);
    void (*respond)(KabukEngineResponder* responder, int status, const KabukEngineHeader* headers,
                    size_t header_count, const uint8_t* body, size_t body_size);
    /* Ends the request without an answer for the page. */
    void (*release)(KabukEngineResponder* responder);
    void (*free_text)(char* text);
    /* Loads `html` into the view as an about:blank document, whose origin is opaque. */
    void (*show_stopped_page)(KabukEngineView* view, const char* html);
} KabukEngineApi;

typedef const KabukEngineApi* (*KabukEngineEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
