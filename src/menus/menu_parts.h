#pragma once
// Small pieces that the progression menus build their screens from: labels that ignore the
// pointer, gaps, thin dividers, the screen's Return-style buttons, its scroll list, and the
// background that swallows what the screen does not take.
#include <string>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace velk {

class Services;
class TouchScroll;
class VBoxContainer;
class ColorRect;

namespace menu_parts {

// The kit's label, centred vertically in its line.
Label* label(Control* parent, const std::string& text, double size, Color color,
             const std::string& name = "Label");
// A label that wraps at the parent's width.
Label* wrapped(Control* parent, const std::string& text, double size, Color color,
               const std::string& name = "Text");
Control* gap(Control* parent, double height);
// A line of `thickness` across the parent.
ColorRect* divider(Control* parent, Color color, double thickness = 1.0);
// A full-screen background of `color` that takes every touch and click.
ColorRect* background(Control* parent, Color color);
// A button in the kit's look, added to `parent` and not placed.
Button* button(Services& services, Control* parent, const std::string& text, Vec2 min_size,
               double font_size = 16.0);
// The kit's vertical touch list, placed by the caller, with its content column (returned).
VBoxContainer* list(Services& services, Control* parent, TouchScroll** out, double separation = 0);

}  // namespace menu_parts

}  // namespace velk
