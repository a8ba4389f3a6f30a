/*
 * Ties libxkbcommon objects to unique_ptrs whose deleters drop one reference each. An object
 * referenced elsewhere lives on, and a second handle to it needs a reference of its own.
 */
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>

// Owning handles for libxkbcommon's reference-counted objects.
struct XkbContextUnref {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct XkbKeymapUnref {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct XkbStateUnref {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using XkbContext = std::unique_ptr<xkb_context, XkbContextUnref>;
using XkbKeymap = std::unique_ptr<xkb_keymap, XkbKeymapUnref>;
using XkbState = std::unique_ptr<xkb_state, XkbStateUnref>;
