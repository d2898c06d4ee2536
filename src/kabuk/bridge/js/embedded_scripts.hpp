#pragma once
// The page scripts' sources, embedded at build time from the .js files of this directory.

#include <string_view>

namespace kabuk::bridge::js {

extern const std::string_view ipc_linux;
extern const std::string_view ipc_windows;
extern const std::string_view bootstrap;
extern const std::string_view transport;
extern const std::string_view process_ipc_message;
extern const std::string_view metadata;
extern const std::string_view init;
extern const std::string_view freeze_prototype;
extern const std::string_view pattern;
extern const std::string_view dispatcher;
extern const std::string_view core;
extern const std::string_view event_init;
extern const std::string_view path;
extern const std::string_view event;
extern const std::string_view unregister_listener;
extern const std::string_view drag;
extern const std::string_view listen;
extern const std::string_view unlisten;

}  // namespace kabuk::bridge::js
