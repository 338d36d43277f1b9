// The demo host: stands in for the video-telephone application. It creates the address-book
// control by ProgID through the registry, handles its events and drives its members through
// the dispatch interface only.
#include "BookExportCommand.h"
#include "CControlClient.h"
#include "CHostEvents.h"
#include "CHostWindow.h"
#include "EventReport.h"
#include "HostCallLog.h"
#include "HostFolders.h"
#include "JsonLine.h"
#include "ModuleRegistration.h"
#include "ScreenshotDemo.h"
#include "VCardImport.h"

#include "platform/messagebox/MessageBox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>

using automation::Variant;

namespace {

// Looked up through the registry by CControlClient::Create, so main registers the module or sets
// up the demo's folders first.
constexpr const char* kProgId = "VELMORA.VelmoraCtrl.1";

// Exit codes: the command did not do its work; the command line was wrong.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Hands the code back so a caller can report and leave in one statement, as in `return
// Fail(error)`. Messages go to standard error, which keeps standard output for results and events.
int Fail(const std::string& message, int code = kFailed) {
    std::fprintf(stderr, "velmora-host: %s\n", message.c_str());
    return code;
}

int Usage(const std::string& message) { return Fail(message, kUsage); }

// Flushes after each line because standard output is buffered when piped; without it a reader
// would not see events while the window stays open.
void PrintLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Ignores case, so "YES" counts as true. Other text, an empty value included, answers false and
// leaves `*value` untouched, so the caller must test the answer before reading the flag.
bool ParseFlag(const QCommandLineParser& parser, const QString& option, bool* value) {
    const QString text = parser.value(option).toLower();
    if (text == QStringLiteral("1") || text == QStringLiteral("yes") ||
        text == QStringLiteral("true"))
        *value = true;
    else if (text == QStringLiteral("0") || text == QStringLiteral("no") ||
             text == QStringLiteral("false"))
        *value = false;
    else
        return false;
    return true;
}

// Needs exactly four entries in `args`, the command itself and its three arguments, since they are
// indexed unchecked; main tests this beforehand. Exit code 0 means that the control answered true,
// not just that the call went through.
int AddUser(CControlClient& client, const QCommandLineParser& parser, const QStringList& args) {
    // Starts uninitialised: the loop either fills all four or returns before one is read.
    bool media[4];
    const char* names[4] = {"send-audio", "receive-audio", "send-video", "receive-video"};
    for (int i = 0; i < 4; ++i) {
        if (!ParseFlag(parser, QString::fromLatin1(names[i]), &media[i]))
            return Usage(std::string("--") + names[i] + " takes 1 or 0");
    }
    bool number = false;
    // toInt gives 0 for text that is no number, so `number` is what tells a real 0 from a failure.
    // The range test keeps the later cast to 16 bits from changing the value: 32768 is refused
    // instead of turning into -32768.
    const int bandwidth = parser.value(QStringLiteral("bandwidth")).toInt(&number);
    if (!number || bandwidth < -32768 || bandwidth > 32767)
        return Usage("--bandwidth takes a 16-bit number");
    const auto text = [&](const QString& value) { return Variant::Text(value.toStdString()); };
    // The arguments go by position, without names, so this order must stay that of AddUser's
    // parameters. The media flags follow the order of `names`: 0 and 1 are sending and receiving
    // audio, 2 and 3 the same for video.
    const std::vector<Variant> call = {text(args[1]),
                                       text(args[2]),
                                       text(args[3]),
                                       text(parser.value(QStringLiteral("video-format"))),
                                       text(parser.value(QStringLiteral("audio-format"))),
                                       Variant::Bool(media[0]),
                                       Variant::Bool(media[1]),
                                       Variant::Bool(media[2]),
                                       Variant::Bool(media[3]),
                                       Variant::Int16(static_cast<std::int16_t>(bandwidth)),
                                       text(parser.value(QStringLiteral("notes"))),
                                       text(parser.value(QStringLiteral("picture")))};
    Variant result;
    std::string error;
    if (!client.Call("AddUser", call, &result, &error)) return Fail(error);
    // Printed for a false answer too, so standard output carries the result even when the exit
    // code is 1.
    PrintLine(JsonLine().Text("method", "AddUser").Bool("result", result.boolVal).Finish());
    // The control has told why it has no store, in the line of its message box.
    return result.boolVal ? 0 : Fail("AddUser answered false: the control has no address store");
}

// Runs without the control. The paths are passed on as typed, which works because --desktop, the
// only option that moves the host to another folder, never leads to this command.
int ExportBook(const QCommandLineParser& parser, const QStringList& args) {
    if (args.size() != 2) return Usage("usage: export FILE [--id N] [--version 3.0|4.0]");
    BookExportRequest request;
    request.book = parser.value(QStringLiteral("database")).toStdString();
    request.file = args[1].toStdString();
    // isSet separates a missing --id, which leaves the request's default alone, from a given one:
    // "--id 0" passes 0 on, while "--id abc" is refused.
    if (parser.isSet(QStringLiteral("id"))) {
        bool number = false;
        request.id = parser.value(QStringLiteral("id")).toInt(&number);
        if (!number) return Usage("--id takes an entry's ID, a number");
    }
    const QString version = parser.value(QStringLiteral("version"));
    if (version == QStringLiteral("4.0"))
        request.version = vcard::VCardWriter::Version::V4_0;
    else if (version != QStringLiteral("3.0"))
        return Usage("--version takes 3.0 or 4.0");
    return RunBookExport(request);
}

// For methods without arguments. The "result" field appears only when the method gave back a
// boolean; otherwise the line holds the method's name alone. Unlike AddUser, a false result still
// ends with 0, as only a failed call counts as failure.
int CallMethod(CControlClient& client, const char* method) {
    Variant result;
    std::string error;
    if (!client.Call(method, {}, &result, &error)) return Fail(error);
    JsonLine line;
    line.Text("method", method);
    if (result.vt == automation::VT_BOOL) line.Bool("result", result.boolVal);
    PrintLine(line.Finish());
    return 0;
}

}  // namespace

// Works in stages whose order matters: a first parse picks the application class, a second one
// gives the options that count, and commands that need no control return early. The rest sees to
// the registration, creates the control, attaches the event sink, sets the database and only then
// runs the command.
int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo host of the Velmora address book"));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral(
            "register | unregister | add-user NAME ADDRESS CONNECT_TYPE | dialog | "
            "about | demo | import FILE... | calls | export FILE; none opens the window"));
    const auto option = [&](const char* name, const char* help, const char* value,
                            const char* fallback = "") {
        // The value name makes the option take a value. The fallback is what parser.value() gives
        // when the option is absent, while isSet() stays false, so the code can still tell a
        // default from a given value.
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                            QString::fromLatin1(value),
                                            QString::fromLatin1(fallback)));
    };
    const auto flag = [&](const char* name, const char* help) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    };
    option("module", "The module file to register (default: velmora.so beside the host).", "file");
    flag("unattended",
         "No person answers: message boxes become lines on standard error, answered with their "
         "default button (always so without a display).");
    option("database", "Sets DatabasePath before anything else.", "path");
    option("verify", "The VerifyAddress answer: accept, reject or rule.", "mode", "rule");
    option("screenshots", "The folder for the demo's screenshots.", "folder", "demo-screenshots");
    flag("here",
         "demo: work in the current folder with the configuration folder of the environment, "
         "instead of folders of its own.");
    flag("window",
         "import: open the address book and import there, with the drop's progress and boxes; "
         "the book stays open.");
    flag("desktop",
         "Started from the desktop: work in $XDG_DATA_HOME/velmora/; the arguments are vCard "
         "files to open into the book (as import --window), none opens the window.");
    option("video-format", "AddUser's VideoFormat.", "text");
    option("audio-format", "AddUser's AudioFormat.", "text");
    option("send-audio", "AddUser's SendAudio (1 or 0).", "flag", "1");
    option("receive-audio", "AddUser's ReceiveAudio (1 or 0).", "flag", "1");
    option("send-video", "AddUser's SendVideo (1 or 0).", "flag", "1");
    option("receive-video", "AddUser's ReceiveVideo (1 or 0).", "flag", "1");
    option("bandwidth", "AddUser's MaxBandwidth.", "number", "0");
    option("notes", "AddUser's Notes.", "text");
    option("picture", "AddUser's Picture.", "text");
    option("id", "export: only the entry with this ID.", "number");
    option("version", "export: the vCard version, 3.0 (the default) or 4.0.", "version", "3.0");
    // Registration, the call list, the export and help need no display, so they run without the
    // widget application; a headless import runs on the offscreen platform, where nobody answers.
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
    // The application class depends on the command, so this parse comes before any application
    // exists. Its errors are ignored here; the second parse reports them.
    parser.parse(rawArgs);
    const bool desktop = parser.isSet(QStringLiteral("desktop"));
    // With --desktop the arguments are files, so one named "register" must not be taken for the
    // command. Without arguments value(0) gives an empty string.
    const QString first = desktop ? QString() : parser.positionalArguments().value(0);
    // Made before the widget application, which wants a runtime folder, and gone after it.
    std::optional<PrivateRuntimeFolder> runtime;
    std::unique_ptr<QCoreApplication> app;
    if (first == QStringLiteral("register") || first == QStringLiteral("unregister") ||
        first == QStringLiteral("calls") || first == QStringLiteral("export") ||
        parser.isSet(QStringLiteral("help"))) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        // A platform named in QT_QPA_PLATFORM counts as a display, so the user's choice stands,
        // except for a headless import, which overwrites it below.
        const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") &&
                               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                               qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        const bool headlessImport =
            first == QStringLiteral("import") && !parser.isSet(QStringLiteral("window"));
        // Has to be set before QApplication is constructed, because the platform plugin is chosen
        // there.
        if (noDisplay || headlessImport) qputenv("QT_QPA_PLATFORM", "offscreen");
        runtime.emplace();
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora-host"));
    // Reads the application's arguments rather than `rawArgs`: QApplication has by now removed
    // those meant for Qt itself, which this parser would reject as unknown.
    if (!parser.parse(app->arguments())) return Usage(parser.errorText().toStdString());
    // showHelp ends the process, so nothing below runs.
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    // Nobody sees an offscreen box, so nobody can answer it.
    const bool unattended = parser.isSet(QStringLiteral("unattended")) ||
                            QGuiApplication::platformName() == QStringLiteral("offscreen");
    app->setProperty(platform::kUnattendedProperty, unattended);

    QStringList args = parser.positionalArguments();
    // From the desktop the arguments are files to open; the host works in its data folder.
    if (desktop) args.prepend(args.isEmpty() ? QString() : QStringLiteral("import"));
    const QString command = args.value(0);
    const bool inWindow = desktop || parser.isSet(QStringLiteral("window"));
    if (command == QStringLiteral("register") || command == QStringLiteral("unregister")) {
        if (args.size() != 1) return Usage("register and unregister take no arguments");
        return UpdateModuleRegistration(
            ModuleFile(parser.value(QStringLiteral("module")).toStdString()),
            command == QStringLiteral("register"));
    }
    if (command == QStringLiteral("export")) return ExportBook(parser, args);
    const QString verify = parser.value(QStringLiteral("verify"));
    VerifyPolicy policy = VerifyPolicy::Rule;
    if (verify == QStringLiteral("accept"))
        policy = VerifyPolicy::Accept;
    else if (verify == QStringLiteral("reject"))
        policy = VerifyPolicy::Reject;
    else if (verify != QStringLiteral("rule"))
        return Usage("--verify takes accept, reject or rule");
    // register, unregister and export have returned already, so they are absent from this list.
    const bool known = command.isEmpty() || command == QStringLiteral("add-user") ||
                       command == QStringLiteral("dialog") || command == QStringLiteral("about") ||
                       command == QStringLiteral("demo") || command == QStringLiteral("import") ||
                       command == QStringLiteral("calls");
    if (!known) return Usage("unknown command " + command.toStdString() + " (see --help)");
    // The first entry is the command itself, so a size above 1 means surplus arguments.
    if (command != QStringLiteral("add-user") && command != QStringLiteral("import") &&
        args.size() > 1)
        return Usage(command.toStdString() + " takes no arguments");
    if (command == QStringLiteral("add-user") && args.size() != 4)
        return Usage("usage: add-user NAME ADDRESS CONNECT_TYPE [options]");
    if (command == QStringLiteral("import") && args.size() < 2)
        return Usage("usage: import [--window] FILE...");
    if (parser.isSet(QStringLiteral("window")) && command != QStringLiteral("import"))
        return Usage("--window belongs to import");
    if (parser.isSet(QStringLiteral("here")) && command != QStringLiteral("demo"))
        return Usage("--here belongs to demo");

    // Paths given on the command line keep meaning what they meant where the host started.
    std::string database = AbsolutePath(parser.value(QStringLiteral("database")).toStdString());
    QStringList files;
    // Starts at 1 to skip the command; for other commands the condition fails at once and `files`
    // stays empty.
    for (int i = 1; command == QStringLiteral("import") && i < args.size(); ++i)
        files << QString::fromStdString(AbsolutePath(args[i].toStdString()));
    std::string error;
    // Must follow the conversion to absolute paths: a relative file name would otherwise be looked
    // for in the data folder.
    if (desktop && !EnterFolder(DesktopDataFolder(), &error)) return Fail(error);
    // The call list and the headless import return before the test for a person below, which would
    // count both as interactive and refuse them.
    if (command == QStringLiteral("calls")) return ListCalls();
    if (command == QStringLiteral("import") && !inWindow) {
        std::vector<std::string> paths;
        for (const QString& file : files) paths.push_back(file.toStdString());
        return ImportFiles(database, paths);
    }

    // add-user and the demo end by themselves; the window, dialog, about and a window's import
    // wait for a person.
    const bool interactive =
        command != QStringLiteral("add-user") && command != QStringLiteral("demo");
    // Tested before `unattended`, which is also true when the option was given. The option is a
    // wrong command line and ends with 2, a missing display ends with 1.
    if (interactive && parser.isSet(QStringLiteral("unattended")))
        return Usage((command.isEmpty() ? std::string("the window") : command.toStdString()) +
                     " waits for a person and cannot run --unattended");
    if (interactive && unattended)
        return Fail(
            "no display to show the window on (set DISPLAY, or a QT_QPA_PLATFORM with a screen)");

    // The demo leaves the user's own settings, registry and call log alone.
    std::unique_ptr<DemoFolders> demoFolders;
    // Made absolute before the demo enters folders of its own, so the screenshots land relative to
    // where the host started.
    const QString shots = QString::fromStdString(
        AbsolutePath(parser.value(QStringLiteral("screenshots")).toStdString()));
    if (command == QStringLiteral("demo") && !parser.isSet(QStringLiteral("here"))) {
        demoFolders = DemoFolders::Enter(
            ModuleFile(parser.value(QStringLiteral("module")).toStdString()), &error);
        if (!demoFolders) return Fail(error);
    } else if (!RegisterOnFirstRun()) {
        return 1;
    }

    // The order of declaration sets the lifetimes: on return the client goes first, then the sink
    // attached to it, then the window that the sink's handler writes to. `window` stays null for
    // every command but the plain window, so the handler tests it.
    std::unique_ptr<CHostWindow> window;
    std::unique_ptr<CHostEvents> sink;
    auto client = CControlClient::Create(kProgId, &error);
    if (!client) return Fail(error);
    sink = std::make_unique<CHostEvents>(
        client->Events(), [&](const automation::MemberInfo& event, std::vector<Variant>& call) {
            // Answered before the event is printed and logged, so both show the arguments as they
            // stand after the answer.
            if (event.name == "VerifyAddress") AnswerVerifyAddress(policy, call);
            PrintLine(EventJson(event, call));
            if (window) window->AppendLog(QString::fromStdString(EventLogLine(event, call)));
            // Every call the host places goes into its call log.
            std::string failure;
            // The size is tested before the three arguments are read. A call that could not be
            // recorded is reported, but the event still counts as handled.
            if (event.name == "CallUser" && call.size() >= 3 &&
                !RecordCall(call[0].bstrVal, call[1].bstrVal, call[2].bstrVal, &failure)) {
                std::fprintf(stderr, "velmora-host: %s\n", failure.c_str());
                if (window) window->AppendLog(QString::fromStdString(failure));
            }
        });
    // Attached before DatabasePath is set, so an event raised by that change already reaches the
    // handler.
    if (!client->Attach(sink.get(), &error)) return Fail(error);
    const bool databaseGiven = parser.isSet(QStringLiteral("database"));
    if (databaseGiven && !client->Put("DatabasePath", Variant::Text(database), &error))
        return Fail(error);

    if (command == QStringLiteral("add-user")) return AddUser(*client, parser, args);
    if (command == QStringLiteral("dialog")) return CallMethod(*client, "DoMainDialog");
    if (command == QStringLiteral("about")) return CallMethod(*client, "AboutBox");
    if (command == QStringLiteral("demo")) return RunScreenshotDemo(*client, shots, databaseGiven);
    // Reached by --window and --desktop alike. No database is passed, since a given one has been
    // set on the control above.
    if (command == QStringLiteral("import")) return ImportInWindow(*client, files);

    // A button's method; a failure is shown to the user, as the window has no other output.
    const auto button = [&](const char* method) {
        // `method` is copied because the inner function outlives this call; `client` can be held
        // by reference, as it lives until main returns.
        return [&client, method] {
            std::string failure;
            client->Call(method, {}, nullptr, &failure);
            // Success is judged by the empty message, not by what Call returns.
            if (failure.empty()) return;
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Talvex"),
                            QString::fromStdString(failure));
            // By default Qt guesses the format, and a message that looks like markup would be
            // rendered instead of shown as it is.
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    };
    window = std::make_unique<CHostWindow>(button("DoMainDialog"), button("AboutBox"));
    window->show();
    const int code = QApplication::exec();
    // Dropped while client and sink still exist, so an event raised during their teardown finds a
    // null window and is only printed.
    window.reset();
    return code;
}
