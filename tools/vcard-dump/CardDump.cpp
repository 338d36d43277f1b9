#include "CardDump.h"

#include "platform/messagebox/MessageBox.h"
#include "vcard/CardBudget.h"
#include "vcard/MimeReader.h"
#include "vcard/MsvReader.h"
#include "vcard/PdiNames.h"
#include "vcard/PropertyWalker.h"
#include "vcard/VCardText.h"

#include <memory>
#include <vector>

namespace vcard_dump {
namespace {

// Takes the place of the process's message box while it lives and keeps the texts.
class CollectingMessageBox final : public platform::MessageBoxService {
  public:
    CollectingMessageBox() : m_previous(platform::SetMessageBoxService(this)) {}
    ~CollectingMessageBox() { platform::SetMessageBoxService(m_previous); }
    CollectingMessageBox(const CollectingMessageBox&) = delete;
    CollectingMessageBox& operator=(const CollectingMessageBox&) = delete;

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
            out += static_cast<char>(unit & 0xFF);
        }
    }
}

}  // namespace

std::string DumpWalk(const vcard::VCardObject& card) {
    std::string out;
    vcard::PropertyWalker walker(card.FindBody());
    std::size_t depth = 0;
    while (const vcard::VCardProperty* property = walker.NextProperty(nullptr, &depth)) {
        out.append(2 * depth, ' ');
        out += vcard::pdi::WithoutPrefix(property->Name());
        for (std::size_t i = 0; i < property->ValueCount(); ++i) {
            const vcard::VCardValue& value = property->Value(i);
            out += ' ';
            out += vcard::pdi::WithoutPrefix(value.Type());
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

std::string DumpFile(std::string_view bytes) {
    std::unique_ptr<vcard::VCardObject> card;
    std::vector<std::string> messages;
    bool accepted = false;
    try {
        accepted = vcard::ParseMsv(bytes.data(), bytes.size(), card, &messages);
        if (!accepted) {
            card.reset();
            CollectingMessageBox boxes;
            accepted = vcard::ParseMime(bytes.data(), bytes.size(), card);
            messages = boxes.texts;
        }
    } catch (const vcard::CardTooLarge&) {
        return "result: card too large\n";
    }
    std::string out = accepted ? "result: ok\n" : "result: failed\n";
    for (const std::string& message : messages) out += "message: " + message + "\n";
    if (card) out += DumpWalk(*card);
    return out;
}

}  // namespace vcard_dump
