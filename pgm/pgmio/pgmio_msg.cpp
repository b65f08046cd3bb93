// Message constructors of the programming library and the registration of its message
// ids.  Maintained by hand; this file is the master copy of the texts, ids and kinds (the tests
// check each against test/pgmio_msg_cases.h).
#include "pgmio_msg.h"

namespace
{
// Errors and prompts: created with a null report, filled, given their id.
template <class MSG, class... ARGS>
MSG* pgmio_build_msg(const char* text, unsigned int id, const ARGS&... args)
{
    // The message is allocated here and handed out as a raw pointer that nothing in this file
    // deletes, so it passes to the caller of the constructor function. MSG is named explicitly at
    // each call, as in pgmio_build_msg<MSG_E>, while the types of the arguments are deduced.
    MSG* msg = new MSG(nullptr);
    // Arguments fill the numbered places by position: the first of args is %1, the second %2, in
    // whatever order the text uses them. The part between the exclamation marks is a printf
    // conversion, so an int goes with d, an unsigned int with X or x, and a const char* with s.
    // This template does not compare text and arguments, so a changed placeholder must be matched
    // by hand in the parameter list and the call.
    msg->fill_args(text, args...);
    // No suppression test is made on this path. Errors, prompts and yes/no questions therefore
    // come back as a real, filled message, and the caller can rely on the concrete type in the
    // signature.
    msg->set_id(id);
    return msg;
}

// Warnings and information messages: a null message when the id is suppressed.  A
// severity level above 0 is set between filling and setting the id.
template <class MSG, class MSG_NULL, class... ARGS>
MSG_POST* pgmio_build_suppressible_msg(const char* text, unsigned int id, int severity_level, const ARGS&... args)
{
    // Suppression is decided once, at construction, from the default index, which must exist by
    // then because it is dereferenced at once. A later change of the setting does not alter a
    // message already built. The suppressed case yields a MSG_NULL object, not a null pointer, so
    // callers can handle both results alike; this is also why the return type is the shared base
    // MSG_POST and not MSG.
    if (MSG_INDEX::get_default_index()->is_suppressed(id))
        return new MSG_NULL();
    MSG* msg = new MSG(nullptr);
    // The severity level stands before the message arguments and must be passed even when it is 0.
    // If it were left out of a call whose first argument is an int, that int would be taken as the
    // level without a compile error, and the remaining arguments would each move down one place.
    msg->fill_args(text, args...);
    // With 0 the setter is not called and the message keeps the severity it was constructed with.
    // In this file only ids 210053 and 11957 pass 1.
    if (severity_level > 0)
        msg->set_severity_level(severity_level);
    msg->set_id(id);
    return msg;
}
}  // namespace

// The position of an id matters, not its size: entry i here belongs to entry i of the kinds table
// below. The list is not sorted, so it can't be searched by halving. It holds the ids of errors,
// warnings and information messages; the ids used for MSG_O and MSG_YN prompts are not in it. A
// new message needs its id here, its kind at the same position below, and the same number in its
// constructor.
const unsigned int PGMIO_MSG_REGISTERED_IDS[] = {
    210000, 210001, 210002, 210004, 210005, 210006, 210007, 210008,
    210009, 210010, 210012, 210015, 210016, 210017, 210018, 210026,
    210027, 210033, 210034, 210035, 210036, 210043, 210051, 210053,
    210054, 210056, 210059, 210060, 210062, 210063, 210066, 210072,
    210073, 210074, 210075, 210076, 210077, 210078, 210079, 210082,
    210083, 210085, 210086, 210087, 210088, 210089, 210094, 210095,
    210096, 210097, 210098, 210099, 210100, 210101, 210102, 210104,
    210105, 210107, 210108, 210109, 210110, 210111, 210112, 210113,
    210114, 210115, 210116, 210117, 210118, 17867, 18890, 17909,
    210119, 210120, 210122, 210123, 210126, 11219, 11563, 11564,
    18604, 11566, 11624, 11626, 11715, 11655, 11719, 11681,
    11712, 11713, 11714, 11807, 12270, 11875, 11878, 11957,
    12396, 12397, 12398, 12833, 12979, 13211, 13212, 14550,
    14757, 16066, 16250, 16259, 16269, 16298, 16353, 16387,
    16392, 17918, 18151, 18213, 18385, 18565, 18909, 18707,
    18879, 18880, 20640, 20646, 20648, 20643,
    210140, 210141, 210142, 210143,
};

// Kinds run parallel to the ids, but with four to a row where the ids have eight, so one row of
// ids spans two rows here. Example: 210033 is the second id in the third row, position 17 counted
// from 0; position 17 here is the second entry of the fifth row, MSG_POST_TYPE_INFO, which agrees
// with msg_IPGMIO_MAP_FILE_INFO building a MSG_I. The kind must agree with the class that the
// constructor for the id names.
const MSG_POST_TYPE PGMIO_MSG_REGISTERED_KINDS[] = {
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING,
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
};

// The count follows from the array itself, so adding an id needs no number changed by hand. With
// the present rows it comes to 130.
const std::size_t PGMIO_MSG_REGISTERED_COUNT = sizeof(PGMIO_MSG_REGISTERED_IDS) / sizeof(PGMIO_MSG_REGISTERED_IDS[0]);
// This stops the build when an id is added without a kind or the other way round, which would
// otherwise let the registrar read past the shorter table. It compares lengths only: two kinds
// swapped, or an entry inserted at different positions in the two tables, still compile. The form
// without a message text needs C++17.
static_assert(sizeof(PGMIO_MSG_REGISTERED_IDS) / sizeof(PGMIO_MSG_REGISTERED_IDS[0]) ==
              sizeof(PGMIO_MSG_REGISTERED_KINDS) / sizeof(PGMIO_MSG_REGISTERED_KINDS[0]));

// Nothing refers to this object by name; its constructor call is what does the work, so it must
// stay although it looks idle. It runs during static initialisation, after the tables and the
// count, which are defined above it in the same file. It receives pointers to the tables, which
// have static storage and so remain valid while the library is loaded.
static MSG_ID_REGISTRAR s_pgmio_msg_id_registrar(PGMIO_MSG_REGISTERED_IDS, PGMIO_MSG_REGISTERED_KINDS,
                                                 PGMIO_MSG_REGISTERED_COUNT);

// Errors

MSG_E* msg_EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT(int arg1, int arg2)
{
    // The text ends with a slash and the constructor's name without its msg_ prefix, a pattern
    // kept throughout, so renaming a constructor means changing both. Other slashes may occur
    // earlier in a text, as in I/O, so only the last one introduces the name.
    return pgmio_build_msg<MSG_E>("The SEU sensitivity map (.smh) file for the device cannot support more than %1!d! groupings for %2!d! ASD regions in the design. No SMH file will be generated for the design./EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT",
        18565, arg1, arg2);
}

// Reports a limit on the regions alone and so takes one number. The message before it reports a
// limit on groupings for a given number of regions, hence its two. The consequence, no SMH file,
// is the same for both.
MSG_E* msg_EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT(int arg1)
{
    return pgmio_build_msg<MSG_E>("The SEU sensitivity map (.smh) file for the device cannot support more than %1!d! ASD regions. No SMH file will be generated for the design./EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT",
        18909, arg1);
}

MSG_E* msg_EPGMIO_ASM_HPS_PARSE_ERROR()
{
    return pgmio_build_msg<MSG_E>("Illegal value or string encountered while parsing ASM HPS string/EPGMIO_ASM_HPS_PARSE_ERROR",
        11712);
}

// String parameters are passed on as c_str() because the s conversion takes a character pointer
// and not a std::string object. The pointer belongs to the caller's string, which is bound by
// reference and so lives at least until the constructor returns. The same holds for the other
// string arguments below.
MSG_E* msg_EPGMIO_BSR_INIT_ERROR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't initialize or parse file %1!s!/EPGMIO_BSR_INIT_ERROR",
        210072, arg1.c_str());
}

// The argument is the static region's file that was supplied, not the file that was expected.
MSG_E* msg_EPGMIO_CANNOT_GENERATE_PMSF_WITH_STATIC_MSF(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("A PR region's MSF is expected, but a static region's MSF (%1!s!) is given./EPGMIO_CANNOT_GENERATE_PMSF_WITH_STATIC_MSF",
        18604, arg1.c_str());
}

MSG_E* msg_EPGMIO_CANNOT_LOCATE_SFL_IMAGE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can not locate the SFL sof file: %1!s!/EPGMIO_CANNOT_LOCATE_SFL_IMAGE",
        14550, arg1.c_str());
}

// The first number is the size needed and the second the space left: 5000 and 4096 report a file
// of 5000 bytes for a section with 4096 unused. Both are int, so a caller with wider or unsigned
// sizes has to bring them into that range first.
MSG_E* msg_EPGMIO_CANT_FIT_INSERTED_USER_DATA(const std::string& arg1, int arg2, const std::string& arg3, int arg4)
{
    return pgmio_build_msg<MSG_E>("Memory file %1!s! contains %2!d! bytes. It cannot fit in %3!s! section which has only %4!d! bytes unused memory space./EPGMIO_CANT_FIT_INSERTED_USER_DATA",
        20640, arg1.c_str(), arg2, arg3.c_str(), arg4);
}

MSG_E* msg_EPGMIO_CANT_LOAD_CHILD_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't attach File %1!s!/EPGMIO_CANT_LOAD_CHILD_FILE",
        210089, arg1.c_str());
}

// The argument names the kind of output file, not a path, since the text puts it directly before
// the word file.
MSG_E* msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't generate %1!s! file for more than one programming file/EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES",
        210043, arg1.c_str());
}

// The index is printed exactly as passed. No shift between counting from 0 and counting from 1 is
// made here, so the caller must pass it in the numbering the user is meant to see.
MSG_E* msg_EPGMIO_CONFIGURATION_FILE_MISSING(int arg1)
{
    return pgmio_build_msg<MSG_E>("Device index %1!d! is not associated with a specified programming file/EPGMIO_CONFIGURATION_FILE_MISSING",
        210005, arg1);
}

MSG_E* msg_EPGMIO_CRC_ERROR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("File %1!s! is corrupted/EPGMIO_CRC_ERROR",
        210026, arg1.c_str());
}

// Has no argument, so the text names both file types it may concern and can't say which file was
// at fault. A caller that wants the file name shown needs another message.
MSG_E* msg_EPGMIO_CRC_MISSING()
{
    return pgmio_build_msg<MSG_E>("JEDEC STAPL Format File or Jam STAPL Byte Code 2.0 File must have cyclic redundancy check code/EPGMIO_CRC_MISSING",
        210002);
}

// The SOF comes first and the device second. Both are strings, so the compiler would accept them
// swapped and the text would come out wrong.
MSG_E* msg_EPGMIO_CVP_NOT_ENABLED(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("SOF %1!s! for device %2!s! is not compiled for CvP./EPGMIO_CVP_NOT_ENABLED",
        210123, arg1.c_str(), arg2.c_str());
}

MSG_E* msg_EPGMIO_DEVICE_CANT_USE_ENCRYPTION_WITH_COMPRESSION(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! does not support using bitstream encryption and bitstream compression features simultaneously./EPGMIO_DEVICE_CANT_USE_ENCRYPTION_WITH_COMPRESSION",
        18151, arg1.c_str());
}

// The text supplies the word mode after the second argument, so pass the mode's name without it.
MSG_E* msg_EPGMIO_DEVICE_DOES_NOT_SUPPORT_ENCRYPTION(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! does not support using bitstream encryption during %2!s! mode. Disable the encryption feature to generate a bitstream./EPGMIO_DEVICE_DOES_NOT_SUPPORT_ENCRYPTION",
        18213, arg1.c_str(), arg2.c_str());
}

MSG_E* msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("JEDEC STAPL Format Files, Jam STAPL Byte Code 2.0 Files, Serial Vector Format Files, and In System Configuration Files do not support %1!s! device/EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT",
        210066, arg1.c_str());
}

MSG_E* msg_EPGMIO_FAIL_TO_GENERATE_ABIN_FILE()
{
    return pgmio_build_msg<MSG_E>("Can't generate the encrypted Hard Processor System (HPS) data. Verify that you are using the correct HPS data file and commands./EPGMIO_FAIL_TO_GENERATE_ABIN_FILE",
        17918);
}

// One of three messages about joining several input files, with 12396 for differing device names
// and 12397 for differing data sizes. In all three the first argument is the file type, placed
// between input and files in the text.
MSG_E* msg_EPGMIO_FAIL_TO_MERGE_PR_FILES(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Failed to merge input %1!s! files/EPGMIO_FAIL_TO_MERGE_PR_FILES",
        12398, arg1.c_str());
}

MSG_E* msg_EPGMIO_FILE_IO_ERROR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't save or open file %1!s!/EPGMIO_FILE_IO_ERROR",
        210006, arg1.c_str());
}

MSG_E* msg_EPGMIO_HPS_HIOF_GEN_ERROR()
{
    return pgmio_build_msg<MSG_E>("Can't generate HPS IOCSR file./EPGMIO_HPS_HIOF_GEN_ERROR",
        11714);
}

// Says that the software can't make an ISC file for the device. That the device itself does not
// comply with IEEE 1532 is a different condition, reported by msg_EPGMIO_NOT_1532_DEVICE.
MSG_E* msg_EPGMIO_IEEE1532_NOT_SUPPORTED_YET(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("This version of the Torvane Ostra software does not support ISC file generation for device %1!s!/EPGMIO_IEEE1532_NOT_SUPPORTED_YET",
        210083, arg1.c_str());
}

// The arguments follow the text: the name used for the device, its index, the type expected, then
// the type detected. Expected comes before detected, and as both are strings, a swap would go
// unnoticed by the compiler.
MSG_E* msg_EPGMIO_INCOMPATIBLE_FEATURE_ID(const std::string& arg1, int arg2, const std::string& arg3, const std::string& arg4)
{
    return pgmio_build_msg<MSG_E>("Expected the %1!s! device at index %2!d! to be of type %3!s!, but detected device of type %4!s! instead. Ensure that you are using the correct programming file./EPGMIO_INCOMPATIBLE_FEATURE_ID",
        16353, arg1.c_str(), arg2, arg3.c_str(), arg4.c_str());
}

// The letters of the configuration device's name are part of the text and the argument supplies
// only the number after them. Passing 16 gives a name that ends in 16.
MSG_E* msg_EPGMIO_INCOMPATIBLE_SFL_IP(int arg1)
{
    return pgmio_build_msg<MSG_E>("Current version of the Serial FlashLoader does not support ZPDS%1!d! configuration device/EPGMIO_INCOMPATIBLE_SFL_IP",
        210116, arg1);
}

MSG_E* msg_EPGMIO_INCOMPLETE_CHAIN(int arg1)
{
    return pgmio_build_msg<MSG_E>("Device number %1!d! is missing in the JCF or FCF file/EPGMIO_INCOMPLETE_CHAIN",
        210086, arg1);
}

MSG_E* msg_EPGMIO_INVALID_ASM_MODE_FOR_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't use configuration device %1!s! with selected programming mode/EPGMIO_INVALID_ASM_MODE_FOR_DEVICE",
        210027, arg1.c_str());
}

// The first argument qualifies the EKP file being generated and the second says which input it
// accepts. Neither is the offending input file, which the message does not name.
MSG_E* msg_EPGMIO_INVALID_EKP_INPUT_FILE(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Input file is incompatible with selected output file. %1!s! EKP file generation can only accept %2!s! as input/EPGMIO_INVALID_EKP_INPUT_FILE",
        16250, arg1.c_str(), arg2.c_str());
}

// The path comes first, then the file type that was expected. The word file follows the second
// place in the text, so the type is passed without it.
MSG_E* msg_EPGMIO_INVALID_FILE(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Can't open programming file %1!s! -- not valid %2!s! file/EPGMIO_INVALID_FILE",
        210001, arg1.c_str(), arg2.c_str());
}

// Frequencies are passed as ready strings and the text adds no unit, so the caller must include
// one, for example 25 MHz. The rejected value comes first and the chain's maximum second.
MSG_E* msg_EPGMIO_INVALID_FREQUENCY(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("TCK frequency of %1!s! is invalid.  Maximum TCK frequency for current JTAG chain is %2!s!./EPGMIO_INVALID_FREQUENCY",
        210016, arg1.c_str(), arg2.c_str());
}

MSG_E* msg_EPGMIO_INVALID_HIOF_COF()
{
    return pgmio_build_msg<MSG_E>("HPS IO File does not support multiple pages and cascaded device chain/EPGMIO_INVALID_HIOF_COF",
        11875);
}

// The text uses the places in reverse: %2 is the device in the I/O Pin State File and comes first,
// %1 is the device in the Programmer window. The call still passes them in parameter order.
MSG_E* msg_EPGMIO_IPS_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Device in I/O Pin State File %2!s! does not match device %1!s! in Programmer window/EPGMIO_IPS_DEVICE_MISMATCH",
        210082, arg1.c_str(), arg2.c_str());
}

// The second and third arguments are descriptions of the differing property, the JCF file's and
// then the database's. The text adds only the words specified in, so each must read as a noun
// phrase.
MSG_E* msg_EPGMIO_JCF_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! specified in JCF file is already defined in the Torvane Ostra database. However, the %2!s! specified in the JCF file is different from the %3!s! specified in the Torvane Ostra database./EPGMIO_JCF_DEVICE_MISMATCH",
        210088, arg1.c_str(), arg2.c_str(), arg3.c_str());
}

// The device name taken from the MSF comes first and the SOF's second, the same order as the
// labels in the text.
MSG_E* msg_EPGMIO_MISMATCH_ON_DEVICE_NAME(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Found mismatched device name for MSF and SOF files. MSF: %1!s!, SOF: %2!s!/EPGMIO_MISMATCH_ON_DEVICE_NAME",
        11566, arg1.c_str(), arg2.c_str());
}

MSG_E* msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Found mismatched programming data size for input %1!s! files/EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE",
        12397, arg1.c_str());
}

// Names the file type and then the two device names that differ. With more than two input files
// the caller has to choose which pair to show.
MSG_E* msg_EPGMIO_MISMATCH_ON_INPUT_DEVICE_NAME(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return pgmio_build_msg<MSG_E>("Found mismatched device name for input %1!s! files: %2!s! and %3!s!/EPGMIO_MISMATCH_ON_INPUT_DEVICE_NAME",
        12396, arg1.c_str(), arg2.c_str(), arg3.c_str());
}

// The second and third arguments stand next to each other with one space between, so together they
// must read as a location. With directory and work the text ends in directory work.
MSG_E* msg_EPGMIO_MISSING_FILE(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return pgmio_build_msg<MSG_E>("Can't locate programming file %1!s! in %2!s! %3!s!/EPGMIO_MISSING_FILE",
        210007, arg1.c_str(), arg2.c_str(), arg3.c_str());
}

MSG_E* msg_EPGMIO_MISSING_INPUT_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("No %1!s! input file specified./EPGMIO_MISSING_INPUT_FILE",
        11564, arg1.c_str());
}

MSG_E* msg_EPGMIO_MISSING_OUTPUT_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("No %1!s! output file specified./EPGMIO_MISSING_OUTPUT_FILE",
        11563, arg1.c_str());
}

MSG_E* msg_EPGMIO_MIXED_FIXED_FREQUENCY()
{
    return pgmio_build_msg<MSG_E>("Devices in JTAG chain require different fixed TCK frequencies./EPGMIO_MIXED_FIXED_FREQUENCY",
        210017);
}

// Gives a line number but no file name, because the text speaks of the JCF or FCF file in general.
// For a Chain Description File use msg_EPGMIO_SYNTAX_ERROR, which takes the line and the file.
MSG_E* msg_EPGMIO_MPII_SYNTAX_ERROR(int arg1)
{
    return pgmio_build_msg<MSG_E>("Syntax error is found on line number %1!d! in JCF or FCF file/EPGMIO_MPII_SYNTAX_ERROR",
        210085, arg1);
}

MSG_E* msg_EPGMIO_NOT_1532_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Device or configuration device %1!s! is not IEEE-1532 compliant/EPGMIO_NOT_1532_DEVICE",
        210036, arg1.c_str());
}

MSG_E* msg_EPGMIO_NO_PROGRAMMING_FILE()
{
    return pgmio_build_msg<MSG_E>("No programming file specified for JEDEC STAPL Format File, Jam STAPL Byte Code 2.0 File, Serial Vector Format File, or In System Configuration File/EPGMIO_NO_PROGRAMMING_FILE",
        210000);
}

MSG_E* msg_EPGMIO_OUT_OF_ORDER_PAGES()
{
    return pgmio_build_msg<MSG_E>("Examining CFI POF image version 1 or 2 with non-sequential pages is not supported./EPGMIO_OUT_OF_ORDER_PAGES",
        210012);
}

// The counterpart of msg_EPGMIO_MISSING_FILE for a caller that has a file name but no location to
// report.
MSG_E* msg_EPGMIO_PARTIAL_MISSING_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't locate programming file %1!s!/EPGMIO_PARTIAL_MISSING_FILE",
        210126, arg1.c_str());
}

MSG_E* msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED()
{
    return pgmio_build_msg<MSG_E>("PFL multiple flash programming is not supported in Jam, JBC or SVF files./EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED",
        210112);
}

// The parameters are the device and then the configuration device, while the text mentions them
// the other way round through %2 and %1. Warning 210105 and prompt 210014 share this sentence and
// this order, so a change to one should be carried to the others.
MSG_E* msg_EPGMIO_PGMIO_ASM_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Configuration device %2!s! cannot configure device %1!s!/EPGMIO_PGMIO_ASM_DEVICE_MISMATCH",
        210018, arg1.c_str(), arg2.c_str());
}

// One argument serves two places, since %1 occurs twice in the text. A numbered place may be
// repeated without passing the value again.
MSG_E* msg_EPGMIO_PGMIO_BSR_DEV_PIN_MISSING(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't initialize or parse I/O Pin State File %1!s! -- At least one bsr_cell element in I/O Pin State File %1!s! is missing pin name/EPGMIO_PGMIO_BSR_DEV_PIN_MISSING",
        210074, arg1.c_str());
}

// The spelling of the name is repeated at the end of the text, so a rename has to cover the
// function, its callers and that tail together.
MSG_E* msg_EPGMIO_PGMIO_BSR_IPS_TAG_MISING(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't recognize file %1!s! as a valid I/O Pin State File/EPGMIO_PGMIO_BSR_IPS_TAG_MISING",
        210076, arg1.c_str());
}

// The catch-all of the I/O Pin State File group. The neighbouring messages name a definite cause,
// such as a missing version, an unknown pin or a missing value, and tell the user more where one
// of them applies.
MSG_E* msg_EPGMIO_PGMIO_BSR_UNKNOWN_ERROR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("I/O Pin State File %1!s! contains unknown error/EPGMIO_PGMIO_BSR_UNKNOWN_ERROR",
        210078, arg1.c_str());
}

MSG_E* msg_EPGMIO_PGMIO_BSR_UNKNOWN_PIN(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("I/O Pin State File %1!s! contains one or more unknown pin names/EPGMIO_PGMIO_BSR_UNKNOWN_PIN",
        210077, arg1.c_str());
}

MSG_E* msg_EPGMIO_PGMIO_BSR_VALUE_MISSING(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("At least one bsr_cell element in I/O Pin State File %1!s! is missing a value/EPGMIO_PGMIO_BSR_VALUE_MISSING",
        210075, arg1.c_str());
}

MSG_E* msg_EPGMIO_PGMIO_BSR_VERION_MISSING(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("I/O Pin State File %1!s! missing version number/EPGMIO_PGMIO_BSR_VERION_MISSING",
        210073, arg1.c_str());
}

MSG_E* msg_EPGMIO_PLOV6K_HAS_NO_JAM_SUPPORT()
{
    return pgmio_build_msg<MSG_E>("PLOV 6000 devices can only be bypassed without any programming action performed on them/EPGMIO_PLOV6K_HAS_NO_JAM_SUPPORT",
        210004);
}

MSG_E* msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED()
{
    return pgmio_build_msg<MSG_E>("Cannot generate a Partial Reconfiguration bitstream with the Compression option enabled./EPGMIO_PR_COMPRESSION_NOT_SUPPORTED",
        12270);
}

// Applies to a combination of three conditions: compression on, CvP on and Partial Reconfiguration
// encryption off. Where compression alone rules out the bitstream, 12270 is the message whose text
// fits.
MSG_E* msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED_WHEN_CVP_ENABLED_AND_PR_ENCRYPTION_DISABLED()
{
    return pgmio_build_msg<MSG_E>("Cannot generate a Partial Reconfiguration bitstream with the Compression and CvP options enabled and Partial Reconfiguration Encryption feature disabled./EPGMIO_PR_COMPRESSION_NOT_SUPPORTED_WHEN_CVP_ENABLED_AND_PR_ENCRYPTION_DISABLED",
        11719);
}

MSG_E* msg_EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB()
{
    return pgmio_build_msg<MSG_E>("Found Partial Reconfiguration regions vertically overlapped in SCRUB mode./EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB",
        11624);
}

// Addresses are passed as ready strings, so the caller decides on base and width. This one is for
// a start beyond the end of the page: if the page ends at 0x1FFFF, a requested start of 0x20000
// belongs here.
MSG_E* msg_EPGMIO_REQUESTED_ADDR_EXCEED(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return pgmio_build_msg<MSG_E>("The page %1!s! user data requested start address %2!s! exceeds page end address %3!s!./EPGMIO_REQUESTED_ADDR_EXCEED",
        20648, arg1.c_str(), arg2.c_str(), arg3.c_str());
}

// The requested start runs into the configuration data, and the third argument is where that data
// ends, not the page. If the data ends at 0x0FFFF, a start of 0x08000 belongs here, while one past
// the end of the page belongs to msg_EPGMIO_REQUESTED_ADDR_EXCEED.
MSG_E* msg_EPGMIO_REQUESTED_ADDR_OVERLAP(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return pgmio_build_msg<MSG_E>("The page %1!s! user data requested start address %2!s! overlaps with configuration data that end at address %3!s!./EPGMIO_REQUESTED_ADDR_OVERLAP",
        20646, arg1.c_str(), arg2.c_str(), arg3.c_str());
}

MSG_E* msg_EPGMIO_SOF_NO_ADV_SEU_DETECTION()
{
    return pgmio_build_msg<MSG_E>("The SRAM Object File (.sof) you selected does not contain Advanced SEU Detection data./EPGMIO_SOF_NO_ADV_SEU_DETECTION",
        210111);
}

MSG_E* msg_EPGMIO_SP_MISMATCH_ON_DEVICE_NAME(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Found mismatched device name for PSM and SOF files. MSF: %1!s!, SOF: %2!s!/EPGMIO_SP_MISMATCH_ON_DEVICE_NAME",
        12833, arg1.c_str(), arg2.c_str());
}

MSG_E* msg_EPGMIO_SVF_CANTSUPPORT_SAMPLE()
{
    return pgmio_build_msg<MSG_E>("Serial Vector Format Files do not support Sample and Sustain clamp option/EPGMIO_SVF_CANTSUPPORT_SAMPLE",
        210079);
}

MSG_E* msg_EPGMIO_SVF_DOES_NOT_SUPPORT(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't create Serial Vector Format File for device %1!s!/EPGMIO_SVF_DOES_NOT_SUPPORT",
        210015, arg1.c_str());
}

// The line number comes first and the file name second, the reverse of msg_EPGMIO_XML_ERROR, which
// starts with the file.
MSG_E* msg_EPGMIO_SYNTAX_ERROR(int arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_E>("Line %1!d! of Chain Description File %2!s! contains syntax error/EPGMIO_SYNTAX_ERROR",
        210008, arg1, arg2.c_str());
}

// Besides the failure, the text points to the custom database directory, as a user-defined device
// is unknown when that setting is wrong. Keep the hint if the wording is changed.
MSG_E* msg_EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Unrecognized configuration device %1!s!. If this is a custom-defined configuration device, ensure that you have set the correct custom database directory./EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE",
        20643, arg1.c_str());
}

MSG_E* msg_EPGMIO_UNSUPPORTED_CHILD_DEVICE()
{
    return pgmio_build_msg<MSG_E>("Active Serial Programming mode does not support secondary device/EPGMIO_UNSUPPORTED_CHILD_DEVICE",
        210115);
}

MSG_E* msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("%1!s! is not a valid configuration file/EPGMIO_UNSUPPORTED_CONFIG_FILE",
        210087, arg1.c_str());
}

MSG_E* msg_EPGMIO_UNSUPPORTED_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! is not supported/EPGMIO_UNSUPPORTED_DEVICE",
        210009, arg1.c_str());
}

MSG_E* msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't use programming file %1!s! because it contains an unsupported file extension/EPGMIO_UNSUPPORTED_FILE_EXTENSION",
        210010, arg1.c_str());
}

MSG_E* msg_EPGMIO_UNSUPPORTED_HPS_IOCSR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! does not support HPS IOCSR./EPGMIO_UNSUPPORTED_HPS_IOCSR",
        11219, arg1.c_str());
}

// File, line and column locate the error and the last argument says what it is. The reason is
// placed after the dashes and ends the sentence, so it should make sense on its own.
MSG_E* msg_EPGMIO_XML_ERROR(const std::string& arg1, int arg2, int arg3, const std::string& arg4)
{
    return pgmio_build_msg<MSG_E>("Error in file %1!s! at line %2!d! and column %3!d! -- %4!s!/EPGMIO_XML_ERROR",
        210034, arg1.c_str(), arg2, arg3, arg4.c_str());
}

// For failures without a position, such as an error before any line has been read. When line and
// column are known, msg_EPGMIO_XML_ERROR tells the user more.
MSG_E* msg_EPGMIO_XML_INIT_ERROR(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Error occurred while initializing or parsing file : %1!s!/EPGMIO_XML_INIT_ERROR",
        210035, arg1.c_str());
}

// Warnings

MSG_POST* msg_WPGMIO_BAD_POF_WARNING(const std::string& arg1)
{
    // First of the constructors that may give back a null message. The return type is MSG_POST*,
    // so a caller must not cast the result to MSG_W without knowing that the id is not suppressed.
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("%1!s! is detected as bad POF/WPGMIO_BAD_POF_WARNING",
        16269, 0, arg1.c_str());
}

MSG_POST* msg_WPGMIO_CANT_FIT_ASM()
{
    // The 1 after the id is the severity level, not an argument for the text, which has no places
    // to fill. It raises this warning above those that pass 0.
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Size of device data exceeds memory capacity of configuration device/WPGMIO_CANT_FIT_ASM",
        210053, 1);
}

MSG_POST* msg_WPGMIO_CANT_USE_CLKUSR_IN_PGMR()
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("CLKUSR option turned off for programming/WPGMIO_CANT_USE_CLKUSR_IN_PGMR",
        210060, 0);
}

// Prompts 210044 and 210048 carry the same sentence. The three differ in id and class, so the
// right one depends on whether the caller needs a warning or a prompt and not on the wording.
MSG_POST* msg_WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Configuration device %1!s! does not support remote or local update/WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE",
        210059, 0, arg1.c_str());
}

MSG_POST* msg_WPGMIO_DEVICE_CANNOT_BE_FULLY_ADDRESSED()
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Size of configuration device exceeds addressing capacity of controller/WPGMIO_DEVICE_CANNOT_BE_FULLY_ADDRESSED",
        210104, 0);
}

MSG_POST* msg_WPGMIO_DEVICE_DATABASE_NOT_INSTALL(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("%1!s! information is incomplete. The ISP clamp functionality will be disabled./WPGMIO_DEVICE_DATABASE_NOT_INSTALL",
        210120, 0, arg1.c_str());
}

// Built with severity level 1, like 210053. The string after that 1 is the first message argument;
// it opens the sentence and so should be the name of a feature.
MSG_POST* msg_WPGMIO_DISABLE_UNSUPPORTED_FEATURE(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("%1!s! is currently not supported on this device and will be disabled/WPGMIO_DISABLE_UNSUPPORTED_FEATURE",
        11957, 1, arg1.c_str());
}

// The conversion 08X prints eight upper-case hexadecimal digits with leading zeros, and the 0x
// comes from the text: the value 0x1F appears as 0x0000001F. The full width makes the two codes
// easy to compare digit by digit. The parameters are unsigned to suit X.
MSG_POST* msg_WPGMIO_DUAL_IMAGES_CONTAINS_DIFF_JTAG_USER_CODE(unsigned int arg1, unsigned int arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Programming Object File contains dual images, with different JTAG user codes 0x%1!08X! and 0x%2!08X!. If you require a common JTAG user code for both images, change the JTAG user code in the General tab of the Device and Pin Options dialog box./WPGMIO_DUAL_IMAGES_CONTAINS_DIFF_JTAG_USER_CODE",
        18385, 0, arg1, arg2);
}

// The parameters are the old divisor and then the new one, while the text names the new one first.
// A call with 3 and 4 says that the divisor was changed to 4 because the previous divisor 3 is not
// supported.
MSG_POST* msg_WPGMIO_ED_CLK_DIV_UPDATED(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("The CRC error detection clock divisor has been changed to %2!d!, because the previous divisor %1!d! is not supported by the current device./WPGMIO_ED_CLK_DIV_UPDATED",
        18890, 0, arg1, arg2);
}

MSG_POST* msg_WPGMIO_ENCRYPTED_POF_WARNING()
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Encrypted Programmer Object File only option had been enabled. However you do not encrypt all pages bitstream/WPGMIO_ENCRYPTED_POF_WARNING",
        16259, 0);
}

// Three pairs of frame and bits describe the same fault in SOF, BS and EDCRC numbering. Frames are
// int, but bits are strings, so that one place can hold a list such as 3, 7. The line breaks and
// tabs in the text put each pair on its own line. Although the name ends in INFO, the message is a
// MSG_W and its id is registered as a warning.
MSG_POST* msg_WPGMIO_FAULT_INJECTION_INFO(int arg1, const std::string& arg2, int arg3, const std::string& arg4, int arg5, const std::string& arg6)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Inject fault at SOF frame %1!d!, bit(s): %2!s!\n\t\tBS frame %3!d!, bit(s): %4!s!\n\t\tEDCRC frame %5!d!, bit(s): %6!s!/WPGMIO_FAULT_INJECTION_INFO",
        16387, 0, arg1, arg2.c_str(), arg3, arg4.c_str(), arg5, arg6.c_str());
}

// A 16-bit boundary means an even byte address: data starting at 0x1001 is off it, data starting
// at 0x1002 is on it.
MSG_POST* msg_WPGMIO_HEX_FILE_NOT_WORD_ALIGN(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("The HEX file %1!s! located in the Main Block is not aligned on a 16-bit boundary/WPGMIO_HEX_FILE_NOT_WORD_ALIGN",
        210094, 0, arg1.c_str());
}

MSG_POST* msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_NOT_SET(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("SOF %1!s! for device %2!s! is not compiled with Early I/O Release option set/WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_NOT_SET",
        18879, 0, arg1.c_str(), arg2.c_str());
}

// The opposite case to 18879: here the option is set in the SOF, yet a combined bitstream is being
// generated. The text therefore names the command-line option that gives the split form.
MSG_POST* msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_SET(const std::string& arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Generate combined bitstream. However SOF %1!s! for device %2!d! is compiled with Early I/O Release option set. Please use -hps option to generate split bitstream if desired/WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_SET",
        18880, 0, arg1.c_str(), arg2);
}

MSG_POST* msg_WPGMIO_ILLEGAL_FILE_TYPE_REQUESTED(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Device %1!s! does not support %2!s! file type/WPGMIO_ILLEGAL_FILE_TYPE_REQUESTED",
        210056, 0, arg1.c_str(), arg2.c_str());
}

MSG_POST* msg_WPGMIO_ILLEGAL_FREQ_SETTINGS()
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Clock frequency or clock divisor has illegal value/WPGMIO_ILLEGAL_FREQ_SETTINGS",
        210054, 0);
}

// The argument is the rejected source. The text also promises what happens next, that the UFM of
// the first page is used, so the caller has to act accordingly after posting it.
MSG_POST* msg_WPGMIO_INVALID_UFM_SOURCE(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("%1!s! is invalid User Flash Memory (UFM) source. First page UFM will be chosen/WPGMIO_INVALID_UFM_SOURCE",
        16066, 0, arg1.c_str());
}

// The text is three lines joined by line breaks, and the argument is needed only in the last, as
// the tool or package with which to run the generator. When the configuration has not changed,
// msg_IPGMIO_NO_ISW_UPDATE is the one to use.
MSG_POST* msg_WPGMIO_ISW_UPDATE(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("The configuration of the Hard Processor Subsystem (HPS) within this design has changed.\nThe Preloader software that initializes the HPS requires an update.\nUsing %1!s!, run the boot loader package generator to update your Preloader software/WPGMIO_ISW_UPDATE",
        11713, 0, arg1.c_str());
}

// The warning form of error 210018, with the same reversed places, %2 before %1. It adds that no
// POF file will be generated, so it suits a caller that drops that output and carries on.
MSG_POST* msg_WPGMIO_PGMIO_ASM_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Configuration device %2!s! cannot configure device %1!s!. POF file will not be generated./WPGMIO_PGMIO_ASM_DEVICE_MISMATCH",
        210105, 0, arg1.c_str(), arg2.c_str());
}

// The bit comes first and the frame second. Both are int, so a swap compiles and would name the
// wrong location.
MSG_POST* msg_WPGMIO_PGMIO_FLIPPING_BIT(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Inserting error at bit %1!d! in frame %2!d!./WPGMIO_PGMIO_FLIPPING_BIT",
        210113, 0, arg1, arg2);
}

// For a bit in a redundancy frame, where the CRC check will not notice the error. A caller
// inserting errors has to choose between this and 210113 by the kind of frame, or the user will
// wait for a detection that does not come.
MSG_POST* msg_WPGMIO_PGMIO_FLIPPING_W4_BIT(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Inserting error at bit %1!d! in frame %2!d!.  This bit is in a redundancy frame and will not be detected by the CRC error detection block./WPGMIO_PGMIO_FLIPPING_W4_BIT",
        210114, 0, arg1, arg2);
}

// The quotation marks around the previous setting are part of the text, so pass the value without
// them. The new setting is written out in the text and is not an argument; a different fallback
// value would need the text changed.
MSG_POST* msg_WPGMIO_QEV10_POR_SCHEME_SETTING_WARNING(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("The Power On Reset scheme value has been changed to \"Instant ON\", because the previous setting \"%1!s!\" is not supported by Qev 10 device./WPGMIO_QEV10_POR_SCHEME_SETTING_WARNING",
        18707, 0, arg1.c_str());
}

// The argument is the configuration device file that gets no authentication report, not one of the
// SOF items.
MSG_POST* msg_WPGMIO_SIGNATURE_TOO_MANY_SOF_ITEMS(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Bitstream signature generation does not support multiple SOF data items. No authentication report will be generated for configuration device file %1!s!/WPGMIO_SIGNATURE_TOO_MANY_SOF_ITEMS",
        12979, 0, arg1.c_str());
}

MSG_POST* msg_WPGMIO_UPDATE_OPTION_BIT(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Update %1!s! option bit to value: %2!s!/WPGMIO_UPDATE_OPTION_BIT",
        16392, 0, arg1.c_str(), arg2.c_str());
}

// The first pair of arguments is where the file was looked for, the second pair is the file that
// was loaded and its directory. It is a warning because loading went on; when nothing is found,
// msg_EPGMIO_MISSING_FILE applies.
MSG_POST* msg_WPGMIO_USE_NEW_PATH(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Can't locate programming file %1!s! in %2!s!. Found and loaded programming file %3!s! from the current Chain Description File directory %4!s!/WPGMIO_USE_NEW_PATH",
        11655, 0, arg1.c_str(), arg2.c_str(), arg3.c_str(), arg4.c_str());
}

// The first argument is the programming file and the second the device family, which the text
// places directly before the word devices.
MSG_POST* msg_WPGMIO_WIII_SOF_ADVISORY(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_W, MSG_W_NULL>("Programming file %1!s! was produced by a version of the Torvane Ostra software that has a known issue for %2!s! devices./WPGMIO_WIII_SOF_ADVISORY",
        210107, 0, arg1.c_str(), arg2.c_str());
}

// Information messages

MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_COMPRESSED_DATA_SIZE(int arg1)
{
    // Information messages use the same suppressible builder as warnings but name MSG_I and
    // MSG_I_NULL. The two classes must be changed as a pair, otherwise a suppressed message would
    // be of another kind than a shown one.
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Advanced SEU Detection data for the current design is compressed to %1!d! bytes./IPGMIO_ADV_SEU_DETECTION_COMPRESSED_DATA_SIZE",
        11681, 0, arg1);
}

// The size of the data as it stands, in bytes. The size after compression has its own message,
// 11681, so one design may report both figures.
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_DATA_SIZE(int arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Advanced SEU Detection data size is %1!d! bytes/IPGMIO_ADV_SEU_DETECTION_DATA_SIZE",
        210109, 0, arg1);
}

// The percent sign is in the text, so the first argument is a whole percentage: 37 and 2 mean 37
// percent of the device bits for region 2. A fraction such as 0.37 would become 0 when converted
// to int.
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("%1!d!% of device bits are critical for ASD region %2!d!/IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT",
        11626, 0, arg1, arg2);
}

MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT(int arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Device has %1!d!% critical bits/IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT",
        210110, 0, arg1);
}

// Here the second argument is the number of regions, not the index of one as in 11626. Because
// regions can share bits, the total need not equal the sum of the region figures: 20 and 15
// percent with 5 percent shared make 30, not 35.
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("%1!d!% of device bits are design critical bits, with some bits shared across the %2!d! ASD regions./IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL",
        11715, 0, arg1, arg2);
}

// Names the two files being generated. That the ini file switched this generation on is reported
// separately by msg_IPGMIO_GENERATE_CB_EMULATOR_FILES.
MSG_POST* msg_IPGMIO_CB_EMULATOR_FILE_NAME(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Generating CB Emulator files: %1!s! and %2!s!/IPGMIO_CB_EMULATOR_FILE_NAME",
        210102, 0, arg1.c_str(), arg2.c_str());
}

MSG_POST* msg_IPGMIO_CONDONE_ERROR_CHECKS_DISABLED()
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Active Serial/Parallel mode CONF_DONE pin error check is disabled/IPGMIO_CONDONE_ERROR_CHECKS_DISABLED",
        210098, 0);
}

MSG_POST* msg_IPGMIO_CREATING_JAM_JBC_FILES(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Created JAM or JBC file for the specified chain: %1!s!/IPGMIO_CREATING_JAM_JBC_FILES",
        210117, 0, arg1.c_str());
}

MSG_POST* msg_IPGMIO_DATA_INTEGRITY_TAMPER_PROTECTION_ENABLED(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("EKP file %1!s! sets the tamper protection bit/IPGMIO_DATA_INTEGRITY_TAMPER_PROTECTION_ENABLED",
        210119, 0, arg1.c_str());
}

// The identifier is shown in decimal, so it has to be converted before it is compared with a value
// listed in hexadecimal.
MSG_POST* msg_IPGMIO_DISPLAY_PRPOF_ID(int arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The PR bitstream ID is %1!d!/IPGMIO_DISPLAY_PRPOF_ID",
        14757, 0, arg1);
}

MSG_POST* msg_IPGMIO_DISPLAY_PR_BITSTREAM_FRAMESIZE(int arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The PR bitstream framesize value is %1!d!/IPGMIO_DISPLAY_PR_BITSTREAM_FRAMESIZE",
        13212, 0, arg1);
}

MSG_POST* msg_IPGMIO_DISPLAY_PR_WRITE_COUNT(int arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The pr_write_count parameter value is %1!d!/IPGMIO_DISPLAY_PR_WRITE_COUNT",
        13211, 0, arg1);
}

MSG_POST* msg_IPGMIO_EDCRC_DISABLED()
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Error detection has been disabled/IPGMIO_EDCRC_DISABLED",
        17909, 0);
}

MSG_POST* msg_IPGMIO_EKP_FILE_CREATED(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Created EKP file %1!s!/IPGMIO_EKP_FILE_CREATED",
        210118, 0, arg1.c_str());
}

// The device the design was compiled for comes first and the device whose bitstream is forced
// comes second.
MSG_POST* msg_IPGMIO_FORCING_GEN_BITSTREAM(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Design compiled for %1!s! device, but torvane.ini file specifies use of %2!s! bitstream/IPGMIO_FORCING_GEN_BITSTREAM",
        210062, 0, arg1.c_str(), arg2.c_str());
}

MSG_POST* msg_IPGMIO_GENERATE_CB_EMULATOR_FILES()
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The torvane.ini file enables Control Block Emulator file generation/IPGMIO_GENERATE_CB_EMULATOR_FILES",
        210101, 0);
}

MSG_POST* msg_IPGMIO_ISP_SOURCE_IMAGE(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Programming file uses ISP settings from %1!s! image/IPGMIO_ISP_SOURCE_IMAGE",
        16298, 0, arg1.c_str());
}

// The map file comes first, then the file whose memory use it describes. The two are easily
// swapped, as both are plain file names.
MSG_POST* msg_IPGMIO_MAP_FILE_INFO(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Memory Map File %1!s! contains memory usage information for file %2!s!/IPGMIO_MAP_FILE_INFO",
        210033, 0, arg1.c_str(), arg2.c_str());
}

// The counterpart of warning 11713 for an unchanged configuration. It is only information, as the
// user has nothing to do.
MSG_POST* msg_IPGMIO_NO_ISW_UPDATE()
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Hard Processor Subsystem configuration has not changed and a Preloader software update is not required/IPGMIO_NO_ISW_UPDATE",
        11878, 0);
}

// Its id sits in the last row of the table at the top, between errors 210140 and 210142, so its
// entry in the kinds table is the one MSG_POST_TYPE_INFO in the last row.
MSG_POST* msg_IPGMIO_SVF_NO_CONFIGURATION_DATA(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("SVF file %1!s! contains no configuration data for device %2!s!/IPGMIO_SVF_NO_CONFIGURATION_DATA",
        210141, 0, arg1.c_str(), arg2.c_str());
}

MSG_POST* msg_IPGMIO_TLK_FILE_CREATED(const std::string& arg1)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Created TLK file %1!s!/IPGMIO_TLK_FILE_CREATED",
        17867, 0, arg1.c_str());
}

// The construct that was not recognised comes first and is shown in parentheses, then the file it
// was found in.
MSG_POST* msg_IPGMIO_UNKNOWN_TAG_ENCOUNTERED(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("Encountered unknown file construct (%1!s!) in file %2!s!/IPGMIO_UNKNOWN_TAG_ENCOUNTERED",
        210095, 0, arg1.c_str(), arg2.c_str());
}

// The value in force, from the ini file, comes first and the true value it replaces second. The
// plain X conversion adds no leading zeros, so 0x1F appears as 0x1F and two values may differ in
// length.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_CRAM_CRC_VALUE(unsigned int arg1, unsigned int arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The torvane.ini file specifies the CRAM CRC value of 0x%1!X!, overriding the true CRAM CRC value of 0x%2!X!/IPGMIO_USING_INI_SPECIFIED_CRAM_CRC_VALUE",
        210099, 0, arg1, arg2);
}

// Keeps the order of the CRC message above, override first and true value second, and the same
// unpadded hexadecimal form.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_DEVICE_ID_VALUE(unsigned int arg1, unsigned int arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The torvane.ini file specifies a Device ID value of 0x%1!X!, overriding the true Device ID value of 0x%2!X!/IPGMIO_USING_INI_SPECIFIED_DEVICE_ID_VALUE",
        210100, 0, arg1, arg2);
}

// The adjustment is signed and in bits, so a reduction by 8 is shown as -8. The second argument is
// the count after the adjustment and the third the count it replaces: with -8, 0x3F8 and 0x400 the
// text says the count is 0x3F8 instead of 0x400.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_PLC_FINE_TUING(int arg1, unsigned int arg2, unsigned int arg3)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The torvane.ini file specifies a program length count adjustment of %1!d! bit(s).  The program length count for the current bitstream conversion is 0x%2!X! instead of 0x%3!X!/IPGMIO_USING_INI_SPECIFIED_PLC_FINE_TUING",
        210097, 0, arg1, arg2, arg3);
}

// The number of pad bytes in use comes first and the number it replaces second, both in decimal.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_POST_CHAIN_PADDING(int arg1, int arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("The torvane.ini file specifies the use of %1!d! pad byte(s) instead of %2!d! pad byte(s) for the current bitstream conversion/IPGMIO_USING_INI_SPECIFIED_POST_CHAIN_PADDING",
        210096, 0, arg1, arg2);
}

// Unlike the CRC and Device ID overrides, both values are strings. The text has neither the word
// frequency nor a unit, so each should be complete, such as 6 MHz.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_TCK_FREQUENCY(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_suppressible_msg<MSG_I, MSG_I_NULL>("torvane.ini file specifies use of %1!s! instead of %2!s! for current JTAG chain/IPGMIO_USING_INI_SPECIFIED_TCK_FREQUENCY",
        210063, 0, arg1.c_str(), arg2.c_str());
}

// Prompts

MSG_O* msg_OPGMIO_ADDRESS_ACROSS_DIE(const std::string& arg1)
{
    // From here on the messages are MSG_O, made by the builder that ignores suppression. Their ids
    // do not appear in the registration tables above, which have only the error, warning and
    // information kinds.
    return pgmio_build_msg<MSG_O>("%1!s! does not support burst read across different flash die./OPGMIO_ADDRESS_ACROSS_DIE",
        14995, arg1.c_str());
}

MSG_O* msg_OPGMIO_BAD_ADDR_SPECIFIED()
{
    return pgmio_build_msg<MSG_O>("Start and/or end address exceeds memory size/OPGMIO_BAD_ADDR_SPECIFIED",
        210070);
}

// Same argument order as msg_OPGMIO_BAD_OPTION_ADDRESS, so code that checks both addresses can
// prepare one set of values; only the first argument and the message differ.
MSG_O* msg_OPGMIO_BAD_NRB_ADDRESS(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4)
{
    return pgmio_build_msg<MSG_O>("NAND flash reserved block address specified (%1!s!) overlaps with the %4!s! data in page %2!s! (%3!s!) of the flash device/OPGMIO_BAD_NRB_ADDRESS",
        210121, arg1.c_str(), arg2.c_str(), arg3.c_str(), arg4.c_str());
}

// The parameters are the address, the page, the page's range and the kind of data, but the text
// uses them as 1, 4, 2, 3. With 0x20000, 0, 0x0-0x3FFFF and SOF it says that option address
// 0x20000 overlaps with the SOF data in page 0 (0x0-0x3FFFF).
MSG_O* msg_OPGMIO_BAD_OPTION_ADDRESS(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4)
{
    return pgmio_build_msg<MSG_O>("Option address specified (%1!s!) overlaps with the %4!s! data in page %2!s! (%3!s!) of the flash device/OPGMIO_BAD_OPTION_ADDRESS",
        210092, arg1.c_str(), arg2.c_str(), arg3.c_str(), arg4.c_str());
}

MSG_O* msg_OPGMIO_BOTH_REMOTE_LOCAL_FOUND()
{
    return pgmio_build_msg<MSG_O>("File cannot contain SRAM Object Files with both remote update and local update enabled/OPGMIO_BOTH_REMOTE_LOCAL_FOUND",
        210052);
}

MSG_O* msg_OPGMIO_CANNT_GENERATE_DIFF_FILE()
{
    return pgmio_build_msg<MSG_O>("Programmer Object File is corrupted/OPGMIO_CANNT_GENERATE_DIFF_FILE",
        210049);
}

// The argument is the container that the files were placed in, not a file, since the text speaks
// of the files in it. It gives no sizes.
MSG_O* msg_OPGMIO_CANT_FIT(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Size of file(s) in %1!s! exceeds memory capacity/OPGMIO_CANT_FIT",
        210021, arg1.c_str());
}

MSG_O* msg_OPGMIO_CFG_DEVICE_DONT_SUP_RU(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Configuration device %1!s! does not support remote or local update/OPGMIO_CFG_DEVICE_DONT_SUP_RU",
        210048, arg1.c_str());
}

MSG_O* msg_OPGMIO_COF_PARSE_ERROR()
{
    return pgmio_build_msg<MSG_O>("Illegal value or string encountered while parsing Conversion Setup File/OPGMIO_COF_PARSE_ERROR",
        210061);
}

MSG_O* msg_OPGMIO_COMPRESSION_FAILED()
{
    return pgmio_build_msg<MSG_O>("Compressed data size is greater than the uncompressed data size. Turn off the compression for enhanced configuration device./OPGMIO_COMPRESSION_FAILED",
        210091);
}

// The second argument is the whole name of the unsupported feature, because nothing follows it in
// the text.
MSG_O* msg_OPGMIO_CONFIGURATION_SCHEME_DO_NOT_SUPPORT_UPDATE(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("The compiled configuration mode %1!s! does not support %2!s!/OPGMIO_CONFIGURATION_SCHEME_DO_NOT_SUPPORT_UPDATE",
        16048, arg1.c_str(), arg2.c_str());
}

// The number is how many pages the mode requires, not how many were found.
MSG_O* msg_OPGMIO_CONFIGURATION_SCHEME_MISSING_PAGE(const std::string& arg1, int arg2)
{
    return pgmio_build_msg<MSG_O>("The compiled configuration mode %1!s! must have %2!d! page(s) of data/OPGMIO_CONFIGURATION_SCHEME_MISSING_PAGE",
        16049, arg1.c_str(), arg2);
}

// Each page is followed by its own address range, so the order is page, range, page, range. The
// first pair is the page being requested and the second the one it collides with.
MSG_O* msg_OPGMIO_DATA_OVERLAP(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4)
{
    return pgmio_build_msg<MSG_O>("The requested address range for page %1!s! (%2!s!) overlaps with the address range for page %3!s! (%4!s!)/OPGMIO_DATA_OVERLAP",
        210064, arg1.c_str(), arg2.c_str(), arg3.c_str(), arg4.c_str());
}

MSG_O* msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_MODE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Device %1!s! does not support selected mode/OPGMIO_DEVICE_DOES_NOT_SUPPORT_MODE",
        210025, arg1.c_str());
}

// More precise than 210025, which says only selected mode. Use this one when the name of the
// scheme is at hand; the text adds the word scheme itself.
MSG_O* msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("Device %1!s! does not support %2!s! scheme/OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE",
        16051, arg1.c_str(), arg2.c_str());
}

// The prompt form of error 210018, with the device passed first although the text puts the
// configuration device, %2, in front.
MSG_O* msg_OPGMIO_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("Configuration device %2!s! cannot configure device %1!s!/OPGMIO_DEVICE_MISMATCH",
        210014, arg1.c_str(), arg2.c_str());
}

MSG_O* msg_OPGMIO_DISCONTINUED_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Configuration device %1!s! has been discontinued./OPGMIO_DISCONTINUED_DEVICE",
        210125, arg1.c_str());
}

MSG_O* msg_OPGMIO_DUPLICATE_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Device name %1!s! already exists/OPGMIO_DUPLICATE_DEVICE",
        210055, arg1.c_str());
}

// The flags are printed in decimal, so a value written as 0x10 in code appears as 16.
MSG_O* msg_OPGMIO_DUPLICATE_PAGE_NAME(const std::string& arg1, int arg2)
{
    return pgmio_build_msg<MSG_O>("Found duplicate or invalid name for %1!s! with page_flags of %2!d!/OPGMIO_DUPLICATE_PAGE_NAME",
        16054, arg1.c_str(), arg2);
}

// The unit Mb is attached to the second place in the text, so pass the bare number: 128 is shown
// as 128Mb. Megabits are meant, and a size in bytes has to be converted first.
MSG_O* msg_OPGMIO_EXCEED_SUPPORTED_ADDRESS_RANGE(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("%1!s! does not support address beyond %2!s!Mb/OPGMIO_EXCEED_SUPPORTED_ADDRESS_RANGE",
        14994, arg1.c_str(), arg2.c_str());
}

MSG_O* msg_OPGMIO_FAIL_TO_GENERATE_FIF_FILE()
{
    return pgmio_build_msg<MSG_O>("Can't create Fault Injection File. Verify that you are using the uncompressed Raw Binary File./OPGMIO_FAIL_TO_GENERATE_FIF_FILE",
        17949);
}

MSG_O* msg_OPGMIO_HEX_DATA_IN_MAIN_BLOCK()
{
    return pgmio_build_msg<MSG_O>("Programmer Object File cannot contain Hexadecimal (Ulvek Format) File in Main Block Data item and SRAM Object File with either remote update enabled or local update enabled in SOF Data item/OPGMIO_HEX_DATA_IN_MAIN_BLOCK",
        210058);
}

MSG_O* msg_OPGMIO_ILLEGAL_CONFIGURATION_SCHEME_DEVICE_CHAIN(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("%1!s! configuration mode does not support cascaded device chain/OPGMIO_ILLEGAL_CONFIGURATION_SCHEME_DEVICE_CHAIN",
        210124, arg1.c_str());
}

MSG_O* msg_OPGMIO_ILLEGAL_HLPR_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Device %1!s! does not support Serial Flash Loader scheme/OPGMIO_ILLEGAL_HLPR_DEVICE",
        210081, arg1.c_str());
}

MSG_O* msg_OPGMIO_ILLEGAL_OPTION_ADDRESS()
{
    return pgmio_build_msg<MSG_O>("Illegal option address value specified./OPGMIO_ILLEGAL_OPTION_ADDRESS",
        210093);
}

MSG_O* msg_OPGMIO_INCONSISTENT_ENCRYPTION_KEY()
{
    return pgmio_build_msg<MSG_O>("The specified design security keys are not consistent among multiple pages bitstream/OPGMIO_INCONSISTENT_ENCRYPTION_KEY",
        16258);
}

// The device that was detected comes first and the one already added second.
MSG_O* msg_OPGMIO_INCONSISTENT_INTERNAL_CONFIGURATION_DEVICES(const std::string& arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("Detected device %1!s! which is inconsistent with the added device %2!s!/OPGMIO_INCONSISTENT_INTERNAL_CONFIGURATION_DEVICES",
        16047, arg1.c_str(), arg2.c_str());
}

MSG_O* msg_OPGMIO_INVALID_ABS_ADDR()
{
    return pgmio_build_msg<MSG_O>("Hexadecimal (Ulvek-Format) File data overlaps SRAM Object File data/OPGMIO_INVALID_ABS_ADDR",
        210030);
}

// The original and new values alternate: original address, new address, original size, new size.
// The text states the new pair first. With 0x10000, 0x20000, 500 and 600 it reads start address
// 20000 and size 600 against original 10000 and 500. Addresses are hexadecimal without a 0x in
// front, sizes are decimal.
MSG_O* msg_OPGMIO_INVALID_ADDR_SPECIFIED(unsigned int arg1, unsigned int arg2, int arg3, int arg4)
{
    return pgmio_build_msg<MSG_O>("Page start address %2!X! and size %4!d! do not match original page start address %1!X! and size %3!d!/OPGMIO_INVALID_ADDR_SPECIFIED",
        210067, arg1, arg2, arg3, arg4);
}

MSG_O* msg_OPGMIO_INVALID_ASC_PROG_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Active Serial programming file %1!s! is either outdated or a examined file/OPGMIO_INVALID_ASC_PROG_FILE",
        12947, arg1.c_str());
}

// The address is shown in upper-case hexadecimal without a 0x, so 0x12345 appears as 12345 and can
// be mistaken for decimal.
MSG_O* msg_OPGMIO_INVALID_BLOCK_ADDR(unsigned int arg1, const std::string& arg2)
{
    return pgmio_build_msg<MSG_O>("Page start address %1!X! is not a valid block address for the %2!s! flash device/OPGMIO_INVALID_BLOCK_ADDR",
        210068, arg1, arg2.c_str());
}

// Its wording is the same as that of 210048 and of warning 210059, so only the id shows which
// check raised it. Keep the ids apart when tracing a report back to its caller.
MSG_O* msg_OPGMIO_INVALID_CFG_DEVICE_FOR_RMT_UPD(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Configuration device %1!s! does not support remote or local update/OPGMIO_INVALID_CFG_DEVICE_FOR_RMT_UPD",
        210044, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_HEX_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("File %1!s! is not a valid Hexadecimal (Ulvek-Format) File/OPGMIO_INVALID_HEX_FILE",
        210103, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_MODE_FOR_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Configuration device %1!s! cannot be used with selected programming mode/OPGMIO_INVALID_MODE_FOR_DEVICE",
        210023, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_MODE_FOR_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("%1!s! programming file type does not support selected programming mode/OPGMIO_INVALID_MODE_FOR_FILE",
        210024, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_PAGES()
{
    return pgmio_build_msg<MSG_O>("SOF Data items must have unique page numbers/OPGMIO_INVALID_PAGES",
        210022);
}

// The flags the page should have come before the flags it has, both in decimal. Swapped values
// would compile and advise the user to set the wrong flags.
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER(const std::string& arg1, int arg2, int arg3)
{
    return pgmio_build_msg<MSG_O>("Page %1!s! should have page_flags of %2!d! instead of %3!d!/OPGMIO_INVALID_PAGE_NUMBER",
        16053, arg1.c_str(), arg2, arg3);
}

// Three prompts refuse multiple pages for different reasons: this one for the configuration
// device, 210013 for the output file type and 210106 for the target device. Choosing the right one
// tells the user which of the three to change.
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Configuration device %1!s! does not support multiple pages/OPGMIO_INVALID_PAGE_NUMBER_FOR_DEVICE",
        210011, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_FILE()
{
    return pgmio_build_msg<MSG_O>("Raw Binary Files and Tabular Text Files do not support multiple pages/OPGMIO_INVALID_PAGE_NUMBER_FOR_FILE",
        210013);
}

MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_TARGET_DEVICE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Target device %1!s! does not support multiple pages/OPGMIO_INVALID_PAGE_NUMBER_FOR_TARGET_DEVICE",
        210106, arg1.c_str());
}

// The argument stands before the dashes as the subject of the failed conversion; the reason after
// them is constant.
MSG_O* msg_OPGMIO_INVALID_SETTING_FOR_HEXPOF_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Can't create Hexadecimal (Ulvek-Format) Output File for %1!s! -- invalid Programmer Object File/OPGMIO_INVALID_SETTING_FOR_HEXPOF_FILE",
        210037, arg1.c_str());
}

MSG_O* msg_OPGMIO_INVALID_SETTING_FOR_ZPDSBIN_FILE()
{
    return pgmio_build_msg<MSG_O>("Can't create Raw Programming Data File -- Programmer Object File does not contain serial configuration device/OPGMIO_INVALID_SETTING_FOR_ZPDSBIN_FILE",
        210065);
}

// Both values are in hexadecimal without a 0x. The original address is passed first but printed
// last, in line with 210067, which is the choice when the size has to be shown as well.
MSG_O* msg_OPGMIO_INVALID_START_ADDR_SPECIFIED(unsigned int arg1, unsigned int arg2)
{
    return pgmio_build_msg<MSG_O>("Page start address %2!X! do not match original page start address %1!X!/OPGMIO_INVALID_START_ADDR_SPECIFIED",
        210090, arg1, arg2);
}

MSG_O* msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS()
{
    return pgmio_build_msg<MSG_O>("Page settings for Programmer Object File for Local Update are illegal/OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS",
        210057);
}

// States the definite rule that pages 0 and 1 must both be used. Other page errors in a Local
// Update file fall under the more general 210057.
MSG_O* msg_OPGMIO_LOCAL_UPDATE_SHOULD_HAVE_TWO_PAGES()
{
    return pgmio_build_msg<MSG_O>("Programmer Object File for Local Update must use both page 0 and page 1/OPGMIO_LOCAL_UPDATE_SHOULD_HAVE_TWO_PAGES",
        210069);
}

// Nothing but turned on follows the argument, so it must be the full feature name, such as remote
// update.
MSG_O* msg_OPGMIO_MISSING_REMOTE_UPDATE_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("SRAM Object File does not have %1!s! turned on/OPGMIO_MISSING_REMOTE_UPDATE_FILE",
        210045, arg1.c_str());
}

MSG_O* msg_OPGMIO_MULTIPLE_HEX_FILES()
{
    return pgmio_build_msg<MSG_O>("Bottom Boot Data item and Main Block Data item can each contain only one Hexadecimal (Ulvek-Format) File/OPGMIO_MULTIPLE_HEX_FILES",
        210029);
}

// Here the word update is in the text, so pass only remote or local. Passing remote update, as
// would be right for 210045, would print the word twice.
MSG_O* msg_OPGMIO_NON_RMT_UPD_POF(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Programmer Object File does not have %1!s! update turned on/OPGMIO_NON_RMT_UPD_POF",
        210047, arg1.c_str());
}

MSG_O* msg_OPGMIO_NO_FILE_NAME()
{
    return pgmio_build_msg<MSG_O>("Illegal output file name/OPGMIO_NO_FILE_NAME",
        210019);
}

MSG_O* msg_OPGMIO_NO_OLD_POF_FILE()
{
    return pgmio_build_msg<MSG_O>("Assign a Programmer Object File to the POF Data item/OPGMIO_NO_OLD_POF_FILE",
        210046);
}

MSG_O* msg_OPGMIO_NO_SOF_FILE()
{
    return pgmio_build_msg<MSG_O>("SOF Data item missing input file/OPGMIO_NO_SOF_FILE",
        210020);
}

MSG_O* msg_OPGMIO_ONLY_SOF_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Can't add file %1!s! to SOF Data/OPGMIO_ONLY_SOF_FILE",
        210028, arg1.c_str());
}

// The argument is the file extension and closes the sentence, so it is shown just as passed, with
// or without its dot.
MSG_O* msg_OPGMIO_OUTPUT_FILE_FORMAT_NOT_SUPPORTED(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("Can't support remote update difference file with file extension %1!s!/OPGMIO_OUTPUT_FILE_FORMAT_NOT_SUPPORTED",
        210050, arg1.c_str());
}

MSG_O* msg_OPGMIO_PGMIO_CMP_ENC_NOT_ALLOWED_IN_FPP()
{
    return pgmio_build_msg<MSG_O>("Compression and encryption not supported in Fast Passive Parallel mode when using ZPD16, ZPD8, or ZPD4 configuration devices and Wolmerk II devices/OPGMIO_PGMIO_CMP_ENC_NOT_ALLOWED_IN_FPP",
        210084);
}

// The code is passed on in decimal without being interpreted here, so it has meaning only to
// someone who knows the JTAG server's codes.
MSG_O* msg_OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR(int arg1)
{
    return pgmio_build_msg<MSG_O>("Can't add user-defined device to JTAG server -- internal error code %1!d! occurred/OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR",
        210071, arg1);
}

MSG_O* msg_OPGMIO_REMOTE_UPDATE_INVALID_PAGES()
{
    return pgmio_build_msg<MSG_O>("Multiple remote update factory pages detected/OPGMIO_REMOTE_UPDATE_INVALID_PAGES",
        11080);
}

MSG_O* msg_OPGMIO_SFL_HLPR_DEVICE_MISSING()
{
    return pgmio_build_msg<MSG_O>("Serial Flash Loader device is missing/OPGMIO_SFL_HLPR_DEVICE_MISSING",
        210080);
}

MSG_O* msg_OPGMIO_UNRECOGNIZED_ADAPTER()
{
    return pgmio_build_msg<MSG_O>("Adapter not recognized/OPGMIO_UNRECOGNIZED_ADAPTER",
        210038);
}

// The limit comes from the configuration mode compiled into the design, unlike 210011, 210013 and
// 210106, which blame a device or a file type.
MSG_O* msg_OPGMIO_UNSUPPORTED_MULTIPLE_SOF_PAGE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_O>("The compiled configuration mode %1!s! does not support multiple pages/OPGMIO_UNSUPPORTED_MULTIPLE_SOF_PAGE",
        16046, arg1.c_str());
}

// Yes/no prompts

MSG_YN* msg_YNPGMIO_CRC_MISMATCH(unsigned int arg1, unsigned int arg2)
{
    // The code found in the file comes first and the expected one second, in lower-case
    // hexadecimal without a 0x: 0xABCD is shown as abcd. The question is worded so that yes means
    // ignoring the mismatch and adding the file. The answer is not read here, so any rewording
    // must keep that meaning or the code that acts on the answer will do the opposite.
    return pgmio_build_msg<MSG_YN>("JEDEC STAPL Format File, Jam STAPL Byte Code 2.0 File, SRAM Object File, or Programmer Object File contains cyclic redundancy check code %1!x! that does not match expected CRC code %2!x!. Do you want to ignore CRC code and add file to JTAG chain?/YNPGMIO_CRC_MISMATCH",
        210003, arg1, arg2);
}

// The argument is the reason and follows the dashes, so it should be a clause that can end the
// sentence. The id is the first entry in the last row of the table at the top.
MSG_E* msg_EPGMIO_INVALID_CONVERSION_SETTING(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Can't generate the programming files -- %1!s!/EPGMIO_INVALID_CONVERSION_SETTING",
        210140, arg1.c_str());
}

// The file name opens the sentence, so the argument must not be a phrase that needs words before
// it.
MSG_E* msg_EPGMIO_NOT_A_CONVERSION_SETUP_FILE(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("%1!s! is not a conversion setup file/EPGMIO_NOT_A_CONVERSION_SETUP_FILE",
        210142, arg1.c_str());
}

// The text spells out the consequence that the device can't be used for programming files, so it
// fits only where that device stops the work, not where it is merely skipped.
MSG_E* msg_EPGMIO_DEVICE_WITHOUT_CONSTANT_SET(const std::string& arg1)
{
    return pgmio_build_msg<MSG_E>("Device %1!s! has no constant set in the programmer's device database -- it can't be used for programming files/EPGMIO_DEVICE_WITHOUT_CONSTANT_SET",
        210143, arg1.c_str());
}
