// Device-name grammar of the programmer: full ordering codes, package names,
// programming names, die names and the constant-database (PCF) records they lead to.
#pragma once

#include "fandle_export.h"

#include <map>
#include <string>
#include <utility>

class FANDLE_DEVICE_GRAMMAR_MGR
{
public:
    // Every lookup but get_pgm_name with is_package_name set standardises the caller's
    // string in place (trimmed, upper case), although it is passed as a constant
    // reference: callers pass a string object that may be modified.

    // Package name of a full ordering code; a name that is no ordering code comes back
    // standardised, or empty with empty_if_missing.
    FANDLE_EXPORT static std::string get_package_name(const std::string& name, bool empty_if_missing);
    // Programming name of an ordering code or package name. With is_package_name the
    // name is looked up exactly as passed and left unchanged.
    FANDLE_EXPORT static std::string get_pgm_name(const std::string& name, bool is_package_name,
                                                  bool empty_if_missing);

    // PCF part name and PCF family by programming name; both empty on a miss.
    FANDLE_EXPORT static void get_pgm_pcfs(const std::string& name, std::string& pcf_part, std::string& pcf_family);
    FANDLE_EXPORT static std::string get_pgm_part_pcf(const std::string& name);
    FANDLE_EXPORT static std::string get_pgm_family_pcf(const std::string& name);

    // PCF part name and PCF family by die name; both empty on a miss.
    FANDLE_EXPORT static void get_dev_pcfs(const std::string& name, std::string& pcf_part, std::string& pcf_family);
    FANDLE_EXPORT static std::string get_dev_part_pcf(const std::string& name);
    FANDLE_EXPORT static std::string get_dev_family_pcf(const std::string& name);

    // Reverse lookups by PCF part name: the byte-wise first die name that carries it,
    // and that row's PCF family; empty when no die row carries it.
    FANDLE_EXPORT static std::string get_pcf_device(const std::string& name);
    FANDLE_EXPORT static std::string get_pcf_family_pcf(const std::string& name);

    // Family word of a PCF part name, programming name or die name; empty when unknown.
    FANDLE_EXPORT static std::string get_family(const std::string& name);

    // Whether a device is named by its full ordering code / by its package name.
    FANDLE_EXPORT static bool use_full_name(const std::string& name);
    FANDLE_EXPORT static bool use_package_name(const std::string& name);

    // Nothing to assign: the class has static members only.
    FANDLE_EXPORT FANDLE_DEVICE_GRAMMAR_MGR& operator=(const FANDLE_DEVICE_GRAMMAR_MGR& other);

protected:
    // Trims white space at both ends, then upper-cases in place.
    FANDLE_EXPORT static void standardize_name(std::string& name);

private:
    typedef std::map<std::string, std::string> NAME_MAP;
    typedef std::map<std::string, std::pair<std::string, std::string>> PCF_MAP;

    static const NAME_MAP m_package_name_table;  // full ordering code -> package name
    static const NAME_MAP m_pgm_name_table;      // package name -> programming name
    static const PCF_MAP m_pgm_pcf_table;        // programming name -> (PCF part name, PCF family)
    static const PCF_MAP m_dev_pcf_table;        // die name -> (PCF part name, PCF family)
    static const NAME_MAP m_pcf_family_table;    // PCF part name -> family word
};
