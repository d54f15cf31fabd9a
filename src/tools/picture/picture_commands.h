#pragma once
// kmx render and kmx raster as kmx-picture runs them (picture_command.cpp).

#include "commands.h"

namespace kmx::cli {

int DrawRenderCommand(const Args& args);
int DrawRasterCommand(const Args& args);

}  // namespace kmx::cli
