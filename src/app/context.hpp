#pragma once

#include "kabuk/context/application_context.hpp"

namespace solvari {

// Builds the application context from the program's compiled-in constants. Its only failures,
// a frontend address or a version text that does not parse, are fatal.
kabuk::ApplicationContext build_application_context(kabuk::FrontendFileSet&& frontend_files);

}  // namespace solvari
