/*
 * Turns the bytes of a vCard file into plain text that shows either what the readers parsed or the
 * entry built from it. Both paths let the vCard readers do the work, catch their too-large
 * exception and put a shared result and message header before the details. Message boxes raised
 * while reading are captured by a temporary replacement of the process-wide service, so that
 * object's lifetime decides which texts are gathered. Escaping line breaks and backslashes in
 * values keeps each property or field on one output line.
 */
#include "CardDump.h"

#include "platform/messagebox/MessageBox.h"
#include "store/ConnectType.h"
#include "vcard/CardBudget.h"
#include "vcard/MimeReader.h"
#include "vcard/MsvReader.h"
#include "vcard/PdiNames.h"
#include "vcard/PropertyWalker.h"
#include "vcard/VCardEntryReader.h"
#include "vcard/VCardFileText.h"
#include "vcard/VCardText.h"

#include <memory>
#include <optional>
#include <vector>

namespace vcard_dump {
namespace {

// Takes the place of the process's message box while it lives and keeps the texts.
class CollectingMessageBox final : public platform::MessageBoxService {
  public:
    // Registering hands back the service that was active before, which the destructor puts back.
    // Instances must therefore end in the reverse order of their creation, and copying is deleted
    // because a copy would restore the service a second time.
    CollectingMessageBox() : m_previous(platform::SetMessageBoxService(this)) {}
    ~CollectingMessageBox() { platform::SetMessageBoxService(m_previous); }
    CollectingMessageBox(const CollectingMessageBox&) = delete;
    CollectingMessageBox& operator=(const CollectingMessageBox&) = delete;

    // Answers as if the user had pressed OK, so the reader carries on without waiting for anybody.
    int ShowMessageBox(const platform::MessageBoxRequest& request) override {
        texts.push_back(request.text);
        return platform::IDOK;
    }

    std::vector<std::string> texts;

  private:
    platform::MessageBoxService* m_previous;
};

void AppendText(std::string& out, std::u16string_view units) {
    for (const char16_t unit : units) {
        if (unit == vcard::kLineSeparator) {
            out += "\\n";
        } else if (unit == vcard::kParagraphSeparator) {
            out += "\\r";
        } else if (unit == u'\\') {
            out += "\\\\";
        } else {
            // Only the low byte of a unit is kept: 0x00FC gives the byte FC, and 0x20AC gives AC.
            out += static_cast<char>(unit & 0xFF);
        }
    }
}

// "Label:", then a blank and the text with \r, \n and \\ for CR, LF and backslash, when
// there is a text.
void AppendField(std::string& out, std::string_view label, std::string_view text) {
    out += label;
    out += ':';
    if (!text.empty()) out += ' ';
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    out += '\n';
}

std::string Report(bool accepted, const std::vector<std::string>& messages) {
    std::string out = accepted ? "result: ok\n" : "result: failed\n";
    for (const std::string& message : messages) out += "message: " + message + "\n";
    return out;
}

}  // namespace

std::string DumpWalk(const vcard::VCardObject& card) {
    std::string out;
    vcard::PropertyWalker walker(card.FindBody());
    std::size_t depth = 0;
    // The walker returns null after the last property and refreshes depth at every step, so a
    // property at depth 2 is indented by four blanks.
    while (const vcard::VCardProperty* property = walker.NextProperty(nullptr, &depth)) {
        out.append(2 * depth, ' ');
        out += vcard::pdi::WithoutPrefix(property->Name());
        for (std::size_t i = 0; i < property->ValueCount(); ++i) {
            const vcard::VCardValue& value = property->Value(i);
            out += ' ';
            out += vcard::pdi::WithoutPrefix(value.Type());
            // A null pointer means the value is not text. Empty text still prints its "=", while a
            // value without text or bytes prints its type alone.
            if (const std::u16string* text = value.Text()) {
                out += '=';
                AppendText(out, *text);
            } else if (!value.Bytes().empty()) {
                out += '=' + std::to_string(value.Bytes().size()) + " bytes";
            }
        }
        out += '\n';
    }
    return out;
}

std::string DumpFile(std::string_view fileBytes, bool* acceptedOut) {
    // Declared outside the call because the returned view may point into it, so it has to live as
    // long as bytes is used.
    std::string storage;
    const std::string_view bytes = vcard::FileTextForReaders(fileBytes, storage);
    std::unique_ptr<vcard::VCardObject> card;
    std::vector<std::string> messages;
    bool accepted = false;
    // Set before parsing, so the early return for a card that is too large also leaves a defined
    // answer.
    if (acceptedOut) *acceptedOut = false;
    try {
        accepted = vcard::ParseMsv(bytes.data(), bytes.size(), card, &messages);
        if (!accepted) {
            // Drops whatever the refused msv attempt left, so the mime reader starts without a
            // card.
            card.reset();
            CollectingMessageBox boxes;
            accepted = vcard::ParseMime(bytes.data(), bytes.size(), card);
            // Replaces the msv messages instead of adding to them. If both readers refuse the
            // file, the report thus carries the mime reader's texts.
            messages = boxes.texts;
        }
    } catch (const vcard::CardTooLarge&) {
        return "result: card too large\n";
    }
    if (acceptedOut) *acceptedOut = accepted;
    std::string out = Report(accepted, messages);
    // Depends on the card and not on accepted, so a card left by a refused parse would be walked
    // too.
    if (card) out += DumpWalk(*card);
    return out;
}

std::string DumpEntry(std::string_view fileBytes, bool* accepted) {
    std::vector<std::string> msvMessages;
    std::optional<vcard::VCardEntry> entry;
    std::vector<std::string> mimeMessages;
    try {
        CollectingMessageBox boxes;
        entry = vcard::VCardEntryReader::Read(fileBytes, &msvMessages);
        // Copied out while boxes still exists; the end of the block, or an exception, restores the
        // previous service.
        mimeMessages = boxes.texts;
    } catch (const vcard::CardTooLarge&) {
        if (accepted) *accepted = false;
        return "result: card too large\n";
    }
    // The msv reader shows nothing, so any box is the mime reader's.
    const std::vector<std::string>& messages = msvMessages.empty() ? mimeMessages : msvMessages;
    if (accepted) *accepted = entry.has_value();
    std::string out = Report(entry.has_value(), messages);
    if (!entry) return out;
    AppendField(out, "Name", entry->name);
    AppendField(out, "Address", entry->address);
    // A connect type stored in the entry wins; otherwise it is derived from the address.
    AppendField(out, "Connect Type",
                entry->connectType ? *entry->connectType : ConnectTypeOfAddress(entry->address));
    AppendField(out, "Notes", entry->notes);
    // Without a picture the empty string makes the line just the label.
    AppendField(out, "Picture",
                entry->picture ? entry->picture->format + " " +
                                     std::to_string(entry->picture->bytes.size()) + " bytes"
                               : std::string());
    return out;
}

}  // namespace vcard_dump
