// IPTC information of an image: text data sets by record and data-set number.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class CIPTC {
public:
    CIPTC() = default;
    // A copy holds every data set of the original and shares nothing with it.
    CIPTC(const CIPTC&) = default;
    CIPTC& operator=(const CIPTC&) = default;
    virtual ~CIPTC() = default;

    // Sets (or, with an empty value, removes) a data set.
    void SetString(uint8_t record, uint8_t dataSet, const std::string& value);
    // False when the data set is absent.
    bool GetString(uint8_t record, uint8_t dataSet, std::string& value) const;
    bool IsEmpty() const noexcept { return m_fields.empty(); }

private:
    std::map<uint16_t, std::string> m_fields;
};
