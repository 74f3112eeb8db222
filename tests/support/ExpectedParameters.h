#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

/** The parameters as hosts must see them, and a project's values, from tests/support/parameters.json:
    written down once for every suite (the Python host suites read the same file), never taken from
    the product they check. */
namespace ExpectedParameters
{
    struct Parameter
    {
        std::string id, name, unit;
        float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f, projectValue = 0.0f;
        std::map<float, std::string> points;   // an enumeration's values and labels
    };

    inline std::vector<Parameter> all()
    {
        const auto json = juce::JSON::parse (juce::File (ORVANT_EXPECTED_PARAMETERS));
        std::vector<Parameter> parameters;

        for (const auto& entry : *json["parameters"].getArray())
        {
            Parameter p;
            p.id = entry["id"].toString().toStdString();
            p.name = entry["name"].toString().toStdString();
            p.unit = entry["unit"].toString().toStdString();
            p.minimum = static_cast<float> (entry["minimum"]);
            p.maximum = static_cast<float> (entry["maximum"]);
            p.defaultValue = static_cast<float> (entry["default"]);
            p.projectValue = static_cast<float> (entry["project"]);

            if (auto* points = entry["points"].getDynamicObject())
                for (const auto& point : points->getProperties())
                    p.points[point.name.toString().getFloatValue()] = point.value.toString().toStdString();

            parameters.push_back (p);
        }

        return parameters;
    }

    /** A user's project: every parameter away from its default. */
    inline std::map<std::string, float> projectValues()
    {
        std::map<std::string, float> values;

        for (const auto& p : all())
            values[p.id] = p.projectValue;

        return values;
    }
}
