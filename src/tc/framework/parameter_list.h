// The parameters that a test has declared; it points to them and owns none.
#pragma once

#include <vector>

#include "framework/parameter.h"

class ParameterList : public Stored<ParameterList, Persistent> {
public:
    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;
    const char* GetRealClassName() const override { return "ParameterList"; }

    void Insert(Parameter* parameter) { entries.push_back(parameter); }
    void Clear() { entries.clear(); }
    bool Empty() const { return entries.empty(); }
    /// Sets every listed parameter from the command's attribute of its name.
    void Parse(const XmlObject& command);
    /// The declarations, in an element without a tag.
    XmlObject ToXml() const;
    bool UnitTest() { return true; }

private:
    std::vector<Parameter*> entries;
};
