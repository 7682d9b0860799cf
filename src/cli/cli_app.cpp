// Parsing the command line and running the subcommand it names.
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "app/code_page_option.h"
#include "app/usb_app.h"
#include "cli/cli_status.h"
#include "cli/cli_subcommands.h"
#include "cli/images_subcommand.h"
#include "cli/result_printer.h"
#include "cli/run_log.h"
#include "cli/workers.h"
#include "platform/ansi_code_page.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/tool_version.h"
#include "platform/utf8.h"
#include "profile/profile_file.h"
#include "upgrade/image_files.h"

namespace {

// The exit statuses as --help lists them: each meaning from the one table,
// wrapped below its number.
std::string ExitStatuses() {
    constexpr std::size_t WIDTH = 88;  // as the paragraph below
    const std::string indent(5, ' ');
    std::string text = "Exit status:\n";
    for (const CliStatusMeaning& m : CLI_STATUS_MEANINGS) {
        std::string line = "  " + std::to_string(m.status) + "  ";
        std::string_view rest = m.meaning;
        while (!rest.empty()) {
            const std::size_t room = WIDTH - line.size();
            std::size_t cut = rest.size();
            if (cut > room) {
                cut = rest.rfind(' ', room);
                if (cut == std::string_view::npos) cut = rest.find(' ');
                if (cut == std::string_view::npos) cut = rest.size();
            }
            text += line;
            text += rest.substr(0, cut);
            text += '\n';
            rest.remove_prefix(std::min(rest.size(), cut + 1));
            line = indent;
        }
    }
    return text +
           "With --all, the gravest status of all the loggers.\n"
           "\n"
           "A stop request ends the run where no logger is half-written: a logger whose firmware\n"
           "image is being sent is finished first, with its restart and settings. A second request\n"
           "ends it sooner, but never in the middle of an image.\n";
}

// The boxes of the start-up guard, as lines on standard error.
class GuardMessages : public MessageBoxHost {
public:
    explicit GuardMessages(std::ostream& err) : err_(err) { SetMessageBoxHost(this); }
    ~GuardMessages() override { SetMessageBoxHost(nullptr); }
    void Show(std::u16string_view text) override { ToolSays(err_) << ToUtf8(text) << '\n'; }

private:
    std::ostream& err_;
};

bool SubcommandGiven(const CLI::App& app) {
    const std::vector<const CLI::App*> subs = app.get_subcommands({});
    return std::any_of(subs.begin(), subs.end(), [](const CLI::App* sub) { return sub->parsed(); });
}

// The word where a subcommand was due that names none; empty when the
// command line has a subcommand, or no word where one was due.
std::string UnknownSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    if (SubcommandGiven(app)) return {};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) {
            // Skips an option's value given as the next word.
            const CLI::Option* option = app.get_option_no_throw(word);
            i += option != nullptr && option->get_items_expected_min() > 0 ? 1 : 0;
            continue;
        }
        return word;
    }
    return {};
}

// The subcommands, as a message names them: "list, show, apply, check or watch".
std::string SubcommandNames(const CLI::App& app, const char* lastJoin) {
    const std::vector<const CLI::App*> subs = app.get_subcommands({});
    std::string names;
    for (size_t i = 0; i < subs.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == subs.size() ? lastJoin : ", ") + subs[i]->get_name();
    }
    return names;
}

// The option library's message in the tool's own style: it begins in lower
// case, as every other message of the tool ("The following arguments ..."
// becomes "the following arguments ..."; "PROFILE is required" stays).
std::string ToolStyle(std::string message) {
    if (message.size() > 1 && std::isupper(static_cast<unsigned char>(message[0])) &&
        std::islower(static_cast<unsigned char>(message[1]))) {
        message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    }
    return message;
}

// The program as it was run (datalogger-cli, datalogger-cli-sim): the name
// the usage line of --help shows.
std::string ProgramName(int argc, const char* const* argv) {
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0') return "datalogger-cli";
    const std::string_view path = argv[0];
    return std::string(path.substr(path.rfind('/') + 1));
}

std::optional<Profile> ReadProfileOrSay(CliContext& c, const std::string& path) {
    ParsedProfile parsed = path == "-" ? ReadProfileFrom(c.inFd, "standard input") : ReadProfile(path);
    if (parsed.ok()) return std::move(parsed.profile);
    c.err << parsed.error << (parsed.error.ends_with('\n') ? "" : "\n");
    return std::nullopt;
}

}  // namespace

int RunCli(int argc, const char* const* argv, CliContext& context) {
    CliOptions o;
    CLI::App app{"Configures the USB data loggers attached to this computer, from settings profiles.",
                 ProgramName(argc, argv)};
    app.footer(ExitStatuses() + (context.helpEnd.empty() ? "" : "\n" + context.helpEnd));
    app.set_version_flag("--version", "datalogger-cli " + ToUtf8(TOOL_VERSION_TEXT));
    app.require_subcommand(1);
    // The options are the whole tool's, taken before the subcommand or after
    // it, as people write them: `datalogger-cli apply --device X p.json`.
    app.fallthrough();
    app.add_option("--device", o.device, "the logger to work on: its path (/dev/hidrawN) or its device ID")
        ->type_name("ID|PATH");
    app.add_flag("--all", o.all, "every attached logger, each in a process of its own, side by side");
    app.add_option("--log", o.log, "append one JSON line per logger written to FILE")->type_name("FILE");
    app.add_option("--firmware-dir", o.firmwareDir,
                   "the folder of the firmware images (noise.bin, wind.bin, illuminance.bin), the only one looked "
                   "in; without it: " +
                       (context.firmwareDefault.empty() ? FirmwareFoldersText(FirmwareFolders(""))
                                                        : context.firmwareDefault))
        ->type_name("DIR");
    app.add_flag("--no-verify", o.noVerify, "do not read the logger back after writing");
    app.add_option("--codepage", o.codePage,
                   "the ANSI code page of the logger's texts when the locale's is not the one they were written "
                   "in: " + CodePageChoices() + " (default: " + CodePageDefault() + ")")
        ->type_name("CP");
    app.add_flag("--json", o.json, "list, check, apply, watch: one JSON object per logger and line; show: a profile; images: one per image");
    app.add_flag("--quiet", o.quiet, "say only errors and the one result line per logger");
    app.add_flag("--verbose", o.verbose, "say each step with each logger: reading, upgrading, writing, verifying");
    app.add_flag("--worker", o.worker, "")->group("");  // one logger of --all; the parent holds the guard
    app.add_flag("--worker-progress", o.workerProgress, "")->group("");  // its progress to the parent's terminal
    app.add_option("--worker-parent", o.workerParent, "")->group("");  // the --all process it works for
    app.add_option("--profile-name", o.profileName, "")->group("");  // the profile as the parent's user named it
    app.get_formatter()->column_width(34);

    const char* const profileHelp = "the profile file; - reads it from standard input";
    const char* const jsonHelp =
        "one JSON object per logger and line: path, device_id, name, firmware, outcome, status, differences";
    CLI::App* list = app.add_subcommand("list", "the attached loggers: path, firmware, third channel, device ID, name, upgrade due");
    list->add_flag("--json", o.json, jsonHelp);
    CLI::App* show = app.add_subcommand("show", "one logger's settings");
    show->add_flag("--json", o.json, "as a profile that apply takes");
    show->add_option("--output", o.output, "with --json: write the profile to FILE (readable by its owner only)")
        ->type_name("FILE");
    CLI::App* apply = app.add_subcommand("apply", "write a profile to the logger, upgrading first where due, then read it back");
    apply->add_option("PROFILE", o.profile, profileHelp)->required()->type_name("");
    apply->add_flag("--json", o.json, jsonHelp);
    CLI::App* check = app.add_subcommand("check", "a dry run of apply: what it would refuse, an upgrade due, what differs; writes nothing");
    check->add_option("PROFILE", o.profile, profileHelp)->required()->type_name("");
    check->add_flag("--json", o.json, jsonHelp);
    CLI::App* watch = app.add_subcommand("watch", "apply a profile to every logger plugged in, until Ctrl-C");
    watch->add_option("PROFILE", o.profile, profileHelp)->required()->type_name("");
    watch->add_flag("--json", o.json, jsonHelp);
    CLI::App* images = app.add_subcommand(
        "images", "the firmware images: where each came from, its size, version, SHA-256, and whether it is usable");
    std::string requiredImages;
    images->add_option("--require", requiredImages,
                       "the images the status tells of: noise, wind, illuminance, separated by commas (default: all "
                       "three)")
        ->type_name("NAMES");
    images->add_flag("--json", o.json, "one JSON object per image and line");
    for (CLI::App* sub : {list, show, apply, check, watch, images}) {
        sub->footer("The options of datalogger-cli --help go before or after the subcommand.");
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        context.out << app.help();
        return CLI_OK;
    } catch (const CLI::CallForVersion&) {
        context.out << "datalogger-cli " << ToUtf8(TOOL_VERSION_TEXT) << '\n';
        return CLI_OK;
    } catch (const CLI::ParseError& e) {
        if (const std::string unknown = UnknownSubcommand(app, argc, argv); !unknown.empty()) {
            ToolSays(context.err) << "unknown subcommand \"" << unknown
                        << "\"; the subcommands are " << SubcommandNames(app, " and ") << '\n';
        } else if (e.get_name() == "RequiredError" && !SubcommandGiven(app)) {
            ToolSays(context.err) << "a subcommand is required: " << SubcommandNames(app, " or ")
                        << "\nRun with --help for the options.\n";
        } else {
            ToolSays(context.err) << ToolStyle(e.what()) << "\nRun with --help for the options.\n";
        }
        return CLI_USAGE;
    }
    if (!o.codePage.empty()) {
        std::string error;
        const std::optional<CodePage> chosen = ParseCodePageOption(o.codePage, error);
        if (!chosen) {
            ToolSays(context.err) << error << "\nRun with --help for the options.\n";
            return CLI_USAGE;
        }
        SetAnsiCodePage(*chosen);
    }
    if (o.quiet && o.verbose) {
        ToolSays(context.err) << "--quiet and --verbose exclude each other\n";
        return CLI_USAGE;
    }
    if (!o.output.empty() && !o.json) {
        ToolSays(context.err) << "--output writes the profile of show --json; it needs --json\n";
        return CLI_USAGE;
    }
    if (o.all && !o.device.empty()) {
        ToolSays(context.err) << "--all and --device exclude each other\n";
        return CLI_USAGE;
    }
    if ((*watch || *list) && o.all) {
        ToolSays(context.err) << (*watch ? "watch" : "list") << " takes every logger already; --all is not for it\n";
        return CLI_USAGE;
    }
    if (*images && o.all) {
        ToolSays(context.err) << "images reads no logger; --all is not for it\n";
        return CLI_USAGE;
    }
    if (app.count("--firmware-dir") > 0 && o.firmwareDir.empty()) {
        ToolSays(context.err) << "--firmware-dir needs a folder; without it the images are looked for in "
                       "the usual folders\n";
        return CLI_USAGE;
    }

    if (!o.log.empty() && (*apply || *watch)) {
        if (const std::string error = CheckRunLog(o.log); !error.empty()) {
            ToolSays(context.err) << "--log " << error << "; nothing was written\n";
            return CLI_USAGE;
        }
    }

    std::optional<Profile> profile;
    if (!o.profile.empty()) {
        profile = ReadProfileOrSay(context, o.profile);
        if (!profile) return CLI_INVALID;
        if (!o.profileName.empty()) profile->source = o.profileName;
    }
    if (context.loadFirmware) {
        const std::vector<std::string> folders = context.loadFirmware(o.firmwareDir);
        // Said once, by the process the user started, not by each worker.
        if (o.verbose && !o.worker) ToolSays(context.err) << "firmware images: " << FirmwareFoldersText(folders) << '\n';
    }
    if (*images) {
        std::string error;
        const auto required = RequiredImages(images->count("--require") > 0 ? std::optional(requiredImages) : std::nullopt, error);
        if (!required) {
            ToolSays(context.err) << error << "\nRun with --help for the options.\n";
            return CLI_USAGE;
        }
        return ListImages(context.out, *required, o.json);
    }

    // The same guard as the window's: the two never write loggers at once.
    // Workers of --all run under their parent's.
    // list, show and check only read: they run beside the window, and need no
    // guard of their own or their parent's.
    const bool writes = *apply || *watch;
    CUSBApp guard;
    if (o.worker && writes && !NamedMutex::HeldThrough(WORKER_GUARD_FD, CONFIG_MUTEX_NAME)) {
        // A worker runs under its parent's guard and skips its own: only a
        // parent that holds it can start one.
        ToolSays(context.err) << "--worker is only for the processes that --all starts\n";
        return CLI_USAGE;
    }
    // A worker ends as a run of its own would when its parent goes (killed,
    // or its session ended): its logger is not left half-written either.
    if (o.worker && o.workerParent > 0 && context.stop) context.stop->FollowParent(o.workerParent);
    if (!o.worker && writes) {
        const GuardMessages messages(context.err);
        if (!guard.TakeStartUpGuard()) {
            if (!guard.m_holder.empty()) ToolSays(context.err) << "it is held by " << guard.m_holder << '\n';
            return CLI_BUSY;
        }
    }
    // A line lost on its way to a file makes the run's status no better
    // than an output that could not be written.
    const auto accounted = [&context](int status) {
        return context.outputLost ? Gravest(static_cast<CliStatus>(status), CLI_USAGE) : status;
    };
    if (o.all) return accounted(RunAll(context, argc, argv, guard.m_configMutex.Descriptor(), o, profile));

    CliSubcommands cli(context, o);
    const int status = *list    ? cli.List()
                       : *show  ? cli.Show()
                       : *apply ? cli.Apply(*profile)
                       : *check ? cli.Check(*profile)
                                : cli.Watch(*profile);
    // A request that came while the last logger was finished is said too.
    if (context.stop) context.stop->Announce(context.err);
    return accounted(status);
}
