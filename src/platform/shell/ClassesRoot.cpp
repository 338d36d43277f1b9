/*
 * Answers lookups from a registry tree read at construction, so later registry changes do not
 * show, and turns to the desktop's web-page application for keys the tree lacks.
 */
#include "platform/shell/ClassesRoot.h"

#include "platform/text/Utf8.h"

namespace platform::shell {

ClassesRoot::ClassesRoot() : ClassesRoot(Registry()) {}

ClassesRoot::ClassesRoot(const Registry& registry) : m_tree(registry.Read()) {}

bool ClassesRoot::KeyExists(std::string_view key) const {
    return m_tree.KeyExists(key) || DesktopValue(key).has_value();
}

std::optional<std::string> ClassesRoot::DefaultValue(std::string_view key) const {
    if (!m_tree.KeyExists(key)) return DesktopValue(key);
    // A key in the tree hides the desktop's answer even without a default value. A numeric default
    // passes this line and yields nothing from GetString.
    if (!m_tree.GetValue(key, "")) return std::string();
    return m_tree.GetString(key, "");
}

std::optional<std::string> ClassesRoot::DesktopValue(std::string_view key) const {
    // The outer optional records that the search ran, so finding no application is remembered too.
    if (!m_desktop) m_desktop = FindApplicationFor({"text/html", "x-scheme-handler/http"});
    if (!*m_desktop) return std::nullopt;
    const DesktopApplication& application = **m_desktop;
    const std::string& name = application.id;
    const auto is = [key](const std::string& path) { return text::EqualsIgnoreCase(key, path); };
    if (is(".htm")) return name;
    if (is(name)) return application.name;
    if (is(name + "\\shell")) return std::string("open");
    if (is(name + "\\shell\\open")) return std::string();
    if (is(name + "\\shell\\open\\command")) return application.command;
    return std::nullopt;
}

}  // namespace platform::shell
