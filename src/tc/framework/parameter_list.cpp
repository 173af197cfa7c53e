#include "framework/parameter_list.h"

ClassRegistrar<ParameterList> ParameterListClassRegistrar;

// The list owns none of its parameters, so it reads them only as references to objects that the
// stream has already given to their owners.
void ParameterList::ReadAndWrite(ptstream& stream, direction dir, unsigned int) {
    if (dir != load) {
        static_cast<optstream&>(stream) << entries;
        return;
    }
    auto& in = static_cast<iptstream&>(stream);
    for (std::size_t count = in.ReadCount(); count > 0; --count) {
        Parameter* parameter = nullptr;
        in >> Reference(parameter);
        if (parameter == nullptr) in.Damaged("a null entry in a parameter list");
        entries.push_back(parameter);
    }
}

// A refused text ends the parse: the parameters before it keep their new values, those after it
// their old ones.
void ParameterList::Parse(const XmlObject& command) {
    for (Parameter* parameter : entries) parameter->SetValue(command.GetAttributeValue(parameter->GetName(), ""));
}

XmlObject ParameterList::ToXml() const {
    XmlObject element;
    for (Parameter* parameter : entries) element.AddObject(parameter->ToXml());
    return element;
}
