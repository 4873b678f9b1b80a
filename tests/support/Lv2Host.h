/*
 * Drives a built LV2 plug-in from a test. A World is made first and finds the plug-in; an Instance
 * keeps a reference to it, so the World must outlive the Instance. The Instance owns the URID map,
 * options, features and port buffers and hands the plug-in raw pointers to them, so they must stay
 * in place until the instance is freed. A test fills the audio and control buffers, calls run(),
 * which forges the input atoms, processes a block and decodes the output atoms, and then reads the
 * audio outputs. State travels either as a map of strings or, through lilv, as Turtle.
 */
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A small LV2 host on lilv, as Linux hosts load the plug-in: it reads the
// built bundle's Turtle, instantiates the binary, connects every port (control
// inputs at their defaults), runs blocks with control values and patch:Set
// messages in and reads the ones the plug-in sends out, and saves and
// restores state through the plug-in's state interface.
namespace Lv2Host
{
// Strings as URIDs, as a host maps them for its plug-ins.
class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        // Ids start at 1, because LV2 reserves 0 for "no URID". emplace leaves a known URI alone:
        // the first URI gets 1, the second 2, and mapping the first again returns 1 without adding
        // to uris_.
        const auto [it, added] = ids_.emplace (uri, (LV2_URID) (uris_.size() + 1));
        if (added)
            uris_.push_back (uri);
        return it->second;
    }

    // The inverse of map(): id 1 is uris_[0]. Zero and ids not yet given out return nullptr.
    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }

    // The handle is this object's address, so a copied or moved UridMap would still send its
    // callers to the first one. The lambdas capture nothing, which lets them convert to the C
    // function pointers LV2 expects.
    LV2_URID_Map mapFeature{ this, [] (LV2_URID_Map_Handle h, const char* uri)
                             { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature{ this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                                 { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    // Both containers hold the same URIs: ids_ gives n for a URI exactly when uris_[n - 1] is that
    // URI.
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

// lilv's world with the one bundle loaded.
class World
{
public:
    World (const std::string& bundlePath, const std::string& pluginUri)
        : world_ (lilv_world_new())
    {
        // lilv wants a bundle's URI to end in a slash, as it names a folder; callers pass the path
        // without one.
        auto* bundle = lilv_new_file_uri (world_, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle (world_, bundle);
        lilv_node_free (bundle);

        pluginUri_ = lilv_new_uri (world_, pluginUri.c_str());
        // The plug-in belongs to the world and is not freed here; pluginUri_ is a node of our own,
        // which the destructor frees.
        plugin_ = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world_), pluginUri_);
        if (plugin_ == nullptr)
            throw std::runtime_error ("the bundle holds no plug-in " + pluginUri);

        // The plug-in's data files, which lilv otherwise reads only when first asked.
        lilv_world_load_resource (world_, pluginUri_);
    }

    ~World()
    {
        // Nodes go before the world that made them.
        lilv_node_free (pluginUri_);
        lilv_world_free (world_);
    }

    // A copy would free the same lilv world twice.
    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvWorld* get() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    const LilvNode* pluginUri() const { return pluginUri_; }

    // Every object of (subject, predicate), as URI or literal text.
    std::vector<std::string> objects (const LilvNode* subject, const char* predicate) const
    {
        std::vector<std::string> result;
        auto* p = lilv_new_uri (world_, predicate);
        // The null object is a wildcard, so each matching statement gives one node. The strings
        // are copied out before the collection that owns the nodes is freed; no match gives an
        // empty vector.
        auto* nodes = lilv_world_find_nodes (world_, subject, p, nullptr);
        LILV_FOREACH (nodes, i, nodes)
        result.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));
        lilv_nodes_free (nodes);
        lilv_node_free (p);
        return result;
    }

    struct ScalePoint
    {
        std::string label;
        float value;
    };

    // The scale points of an lv2:Parameter, as a host reads them to build a menu.
    std::vector<ScalePoint> scalePoints (const std::string& parameterUri) const
    {
        std::vector<ScalePoint> result;
        auto* parameter = lilv_new_uri (world_, parameterUri.c_str());
        auto* scalePoint = lilv_new_uri (world_, LV2_CORE__scalePoint);
        auto* label = lilv_new_uri (world_, "http://www.w3.org/2000/01/rdf-schema#label");
        auto* value = lilv_new_uri (world_, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
        // Each point is a node of its own that carries a label and a value, so two more lookups
        // per point follow.
        auto* points = lilv_world_find_nodes (world_, parameter, scalePoint, nullptr);

        LILV_FOREACH (nodes, i, points)
        {
            const auto* point = lilv_nodes_get (points, i);
            auto* l = lilv_world_get (world_, point, label, nullptr);
            auto* v = lilv_world_get (world_, point, value, nullptr);
            // A point that lacks its label or its value is left out. The two looked-up nodes are
            // ours to free, while `point` belongs to the collection.
            if (l != nullptr && v != nullptr)
                result.push_back ({ lilv_node_as_string (l), lilv_node_as_float (v) });
            lilv_node_free (l);
            lilv_node_free (v);
        }

        lilv_nodes_free (points);
        for (auto* node : { parameter, scalePoint, label, value })
            lilv_node_free (node);
        return result;
    }

private:
    LilvWorld* world_;
    LilvNode* pluginUri_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
};

// One running instance of the plug-in with every port connected, or every
// port but the control inputs, which connectControls() connects later.
class Instance
{
public:
    // With connectedLater the control inputs stay unconnected through instantiation and
    // activation, so a test can see how the plug-in copes until connectControls(). The
    // freeWheeling port is connected at once in both cases.
    enum class Controls
    {
        connected,
        connectedLater
    };

    Instance (World& world, double sampleRate, int blockSize, Controls controls = Controls::connected)
        : world_ (world)
        , blockSize_ (blockSize)
        , controlsLater_ (controls == Controls::connectedLater)
    {
        const auto intType = urids_.map (LV2_ATOM__Int);
        // Options carry pointers to members, not values, so the members must live as long as the
        // instance. For a block size of 512 the plug-in reads a maximum of 512, a minimum of 1 and
        // a sequence size of 65536. The zeroed entry ends the array.
        options_ = {
            { LV2_OPTIONS_INSTANCE, 0, urids_.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType,
              &maxBlock_ },
            { LV2_OPTIONS_INSTANCE, 0, urids_.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType,
              &minBlock_ },
            { LV2_OPTIONS_INSTANCE, 0, urids_.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType,
              &sequenceSize_ },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // boundedBlockLength has no data; its presence alone is the promise that blocks stay
        // within the limits in the options.
        featureList_ = { { LV2_URID__map, &urids_.mapFeature },
                         { LV2_URID__unmap, &urids_.unmapFeature },
                         { LV2_OPTIONS__options, options_.data() },
                         { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        // Pointers are taken only once featureList_ is complete, since growing it would move its
        // elements. The array ends with a null pointer, as LV2 requires.
        for (auto& feature : featureList_)
            features_.push_back (&feature);
        features_.push_back (nullptr);

        instance_ = lilv_plugin_instantiate (world_.plugin(), sampleRate, features_.data());
        if (instance_ == nullptr)
            throw std::runtime_error ("the plug-in did not instantiate");

        // Ports are connected before activation, apart from any control inputs held back.
        connectPorts();
        lilv_instance_activate (instance_);
        active_ = true;
    }

    ~Instance()
    {
        // Deactivation pairs with the activation in the constructor and has to come before the
        // free. The members are destroyed after this body, so the buffers and the URID map still
        // exist while the plug-in cleans up.
        if (active_)
            lilv_instance_deactivate (instance_);
        lilv_instance_free (instance_);
    }

    // A copy would share the lilv instance, and its features would point into the first object.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    UridMap& urids() { return urids_; }
    int numAudioInputs() const { return (int) audioInputs_.size(); }
    int numAudioOutputs() const { return (int) audioOutputs_.size(); }
    // Holds blockSize_ samples. Indices count the audio inputs alone, in port order, and are not
    // checked.
    float* audioInput (int index) { return audioInputs_[(size_t) index]->data(); }
    const float* audioOutput (int index) const { return audioOutputs_[(size_t) index]->data(); }

    // The plug-in reads this member through its port, so a change counts from the next run().
    void setFreeWheeling (bool on) { freeWheeling_ = on ? 1.0f : 0.0f; }

    // The value of a control input port, by symbol, as the host holds it; a
    // host sets it between blocks. Throws for a symbol the plug-in lacks.
    float& control (const std::string& symbol) { return controls_[portIndex (symbol)]; }
    LilvInstance* get() const { return instance_; }

    uint32_t portIndex (const std::string& symbol) const
    {
        auto* node = lilv_new_string (world_.get(), symbol.c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (world_.plugin(), node);
        lilv_node_free (node);
        if (port == nullptr)
            throw std::runtime_error ("the plug-in has no port " + symbol);
        return lilv_port_get_index (world_.plugin(), port);
    }

    // The control inputs held back at instantiation, connected to the host's values.
    void connectControls()
    {
        // The plug-in now sees whatever control() has set in the meantime, not necessarily the
        // defaults. A second call does nothing, as the list is then empty.
        for (const auto index : unconnectedControls_)
            lilv_instance_connect_port (instance_, index, &controls_[index]);
        unconnectedControls_.clear();
    }

    void reactivate()
    {
        // Activation resets the plug-in's running state, but LV2 keeps the port connections, so
        // nothing is connected again.
        lilv_instance_deactivate (instance_);
        lilv_instance_activate (instance_);
    }

    // Runs one block of numSamples with the given parameter values sent as
    // patch:Set messages (parameter URI, plain value), and collects the
    // patch:Set messages the plug-in sends back, in order.
    std::vector<std::pair<std::string, float>> run (int numSamples,
                                                    const std::vector<std::pair<std::string, float>>& sets = {})
    {
        // numSamples may not exceed blockSize_, the length of the audio buffers and the maximum
        // announced in the options.
        writeInputSequence (sets);

        // The host tells the plug-in how much room the output has.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut_.data());
        // Set again for each block, because the plug-in overwrites this header with its own
        // sequence. The size leaves out the 8-byte atom header: 65536 - 8 = 65528.
        out->atom.type = urids_.map (LV2_ATOM__Chunk);
        out->atom.size = atomCapacity - (uint32_t) sizeof (LV2_Atom);

        lilv_instance_run (instance_, (uint32_t) numSamples);
        return readOutputSequence();
    }

    // The plug-in's state as it saves it through its state interface: each key's value and type.
    std::map<std::string, std::pair<std::string, std::string>> saveState()
    {
        // The status is dropped here; a test that needs it calls the overload below.
        std::map<std::string, std::pair<std::string, std::string>> saved;
        saveState (saved);
        return saved;
    }

    // The same, with the save's answer; the host's store fails for the key
    // named `refusedKey` (a full disk, a type it does not keep).
    LV2_State_Status saveState (std::map<std::string, std::pair<std::string, std::string>>& saved,
                                const std::string& refusedKey = {})
    {
        // Lives on the stack, which is enough because LV2 allows the store callback only during
        // save().
        StoreTarget target{ saved, &urids_, refusedKey };
        return stateInterface()->save (
            lilv_instance_get_handle (instance_),
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                uint32_t) -> LV2_State_Status
            {
                auto* self = static_cast<StoreTarget*> (handle);
                const auto name = self->urids->unmap (key);
                // Refused before anything is stored, so `saved` lacks this key but keeps those
                // accepted earlier.
                if (name == self->refusedKey)
                    return LV2_STATE_ERR_NO_SPACE;
                // The bytes are copied by size, not as a C string, so zeros survive: "ab" passed
                // with size 3 keeps its terminator. The type is kept as a URI, because a URID
                // number means something only in this Instance's map.
                self->saved[name] = { std::string (static_cast<const char*> (value), size), self->urids->unmap (type) };
                return LV2_STATE_SUCCESS;
            },
            &target, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    }

    LV2_State_Status restoreState (const std::map<std::string, std::pair<std::string, std::string>>& saved)
    {
        // The saved types are mapped afresh here, so state saved by one Instance can be restored
        // into another whose URIDs differ.
        RetrieveSource source{ &saved, &urids_ };
        return stateInterface()->restore (
            lilv_instance_get_handle (instance_),
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                auto* self = static_cast<RetrieveSource*> (handle);
                const auto it = self->saved->find (self->urids->unmap (key));
                // A null pointer is LV2's answer for a key without a value. Otherwise the plug-in
                // gets a pointer into the caller's map.
                if (it == self->saved->end())
                    return nullptr;
                *size = it->second.first.size();
                *type = self->urids->map (it->second.second);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return it->second.first.data();
            },
            &source, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    }

    // The plug-in's state and the control inputs' values as a host keeps
    // them in a session, through lilv: Turtle, as Ardour writes it.
    std::string saveSession()
    {
        // The null paths mean that no folders are offered for files. lilv asks for the port values
        // through the callback.
        auto* state = lilv_state_new_from_instance (
            world_.plugin(), instance_, &urids_.mapFeature, nullptr, nullptr, nullptr, nullptr,
            [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
            {
                auto& instance = *static_cast<Instance*> (self);
                *size = sizeof (float);
                *type = instance.urids_.map (LV2_ATOM__Float);
                // Taken from the host's slot, so a control input that is not connected yet is
                // saved with the value the host holds for it.
                return &instance.controls_[instance.portIndex (symbol)];
            },
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
        char* text = lilv_state_to_string (world_.get(), &urids_.mapFeature, &urids_.unmapFeature, state,
                                           "urn:klavor:session", nullptr);
        // A failed serialisation gives an empty string instead of a null pointer. The text is
        // lilv's allocation, hence lilv_free after the copy.
        std::string turtle = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return turtle;
    }

    // Restores the plug-in's state from a session's Turtle through lilv; the
    // ports' values are the host's to write (sessionPortValues).
    void restoreSession (const std::string& turtle)
    {
        auto* state = lilv_state_new_from_string (world_.get(), &urids_.mapFeature, turtle.c_str());
        if (state == nullptr)
            throw std::runtime_error ("lilv did not read the session's state");
        // The null callback keeps lilv from setting port values, so controls_ stays as it was.
        lilv_state_restore (state, instance_, nullptr, nullptr, 0, features_.data());
        lilv_state_free (state);
    }

    // The control inputs' values a session's Turtle holds, by symbol.
    std::vector<std::pair<std::string, float>> sessionPortValues (const std::string& turtle)
    {
        // Only reads the Turtle: neither the plug-in nor controls_ changes. A caller writes the
        // values back through control().
        std::vector<std::pair<std::string, float>> values;
        auto* state = lilv_state_new_from_string (world_.get(), &urids_.mapFeature, turtle.c_str());
        if (state == nullptr)
            throw std::runtime_error ("lilv did not read the session's state");
        lilv_state_emit_port_values (
            state,
            [] (const char* symbol, void* list, const void* value, uint32_t size, uint32_t)
            {
                // A value of another size, such as an 8-byte double, is left out.
                if (size == sizeof (float))
                    static_cast<std::vector<std::pair<std::string, float>>*> (list)->emplace_back (
                        symbol, *static_cast<const float*> (value));
            },
            &values);
        lilv_state_free (state);
        return values;
    }

private:
    // In bytes, for each of the two atom buffers; also the sequence size announced in the options.
    static constexpr uint32_t atomCapacity = 65536;

    // What the store callback needs, passed through its handle because a C callback cannot
    // capture.
    struct StoreTarget
    {
        std::map<std::string, std::pair<std::string, std::string>>& saved;
        UridMap* urids;
        std::string refusedKey;
    };

    // The same for the retrieve callback, which only reads the saved map.
    struct RetrieveSource
    {
        const std::map<std::string, std::pair<std::string, std::string>>* saved;
        UridMap* urids;
    };

    const LV2_State_Interface* stateInterface() const
    {
        // The interface is the plug-in's own data, so it is not freed.
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance_, LV2_STATE__interface));
        if (state == nullptr)
            throw std::runtime_error ("the plug-in has no state interface");
        return state;
    }

    bool portIs (const LilvPort* port, const char* classUri) const
    {
        auto* node = lilv_new_uri (world_.get(), classUri);
        const bool is = lilv_port_is_a (world_.plugin(), port, node);
        lilv_node_free (node);
        return is;
    }

    void connectPorts()
    {
        const auto numPorts = lilv_plugin_get_num_ports (world_.plugin());
        // One slot for every port, so an LV2 port index is used here directly. Sized before the
        // loop because the plug-in gets addresses of single slots, which a later resize could
        // move.
        controls_.resize (numPorts, 0.0f);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (world_.plugin(), i);
            const bool input = portIs (port, LV2_CORE__InputPort);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (world_.plugin(), port));
            void* data = nullptr;

            if (portIs (port, LV2_CORE__AudioPort))
            {
                // Every buffer is its own allocation, so its address holds while the list grows.
                auto& list = input ? audioInputs_ : audioOutputs_;
                list.push_back (std::make_unique<std::vector<float>> ((size_t) blockSize_, 0.0f));
                data = list.back()->data();
            }
            else if (portIs (port, LV2_ATOM__AtomPort))
            {
                // There is one buffer per direction, so two atom inputs would read the same
                // messages.
                data = input ? atomIn_.data() : atomOut_.data();
            }
            else if (symbol == "freeWheeling")
            {
                // Kept outside controls_, so writing control("freeWheeling") does not reach the
                // plug-in; setFreeWheeling() does.
                data = &freeWheeling_;
            }
            else
            {
                // Control outputs come here too, and the plug-in then writes into their slots. A
                // port without a default starts at 0.
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (world_.plugin(), port, &defaultValue, nullptr, nullptr);
                controls_[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                data = &controls_[i];
                if (input && controlsLater_)
                {
                    // Skips the connection below but keeps the default in the slot, ready for
                    // connectControls().
                    unconnectedControls_.push_back (i);
                    continue;
                }
            }

            lilv_instance_connect_port (instance_, i, data);
        }
    }

    void writeInputSequence (const std::vector<std::pair<std::string, float>>& sets)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids_.mapFeature);
        // Starts at the head of the buffer, so the last block's messages are gone; with no sets
        // the plug-in still gets a valid, empty sequence. The head takes 16 bytes and each message
        // 72, so (65536 - 16) / 72 = 910 messages fit.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn_.data()), atomCapacity);

        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& [parameter, value] : sets)
        {
            // Every message is stamped with frame 0, the start of the block, so they apply in the
            // order of `sets`.
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, urids_.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids_.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids_.map (parameter));
            lv2_atom_forge_key (&forge, urids_.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            // Closes the object; left open, it would count the next event as part of its own size.
            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);
    }

    std::vector<std::pair<std::string, float>> readOutputSequence()
    {
        std::vector<std::pair<std::string, float>> sets;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut_.data());
        const auto objectType = urids_.map (LV2_ATOM__Object);
        const auto floatType = urids_.map (LV2_ATOM__Float);
        const auto uridType = urids_.map (LV2_ATOM__URID);

        // The walk ends at the size in the sequence header, which the plug-in has to write in each
        // run, as run() left the capacity there.
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            // Other events are passed over, as are objects that are not patch:Set.
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urids_.map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // The final 0 ends the list of keys. A key the object lacks leaves its pointer null.
            lv2_atom_object_get (object, urids_.map (LV2_PATCH__property), &property, urids_.map (LV2_PATCH__value),
                                 &value, 0);

            // Only a URID property with a float value counts. The URID becomes its URI again, so a
            // result compares directly with what run() takes.
            if (property != nullptr && value != nullptr && property->type == uridType && value->type == floatType)
                sets.emplace_back (urids_.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body),
                                   reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }

        return sets;
    }

    World& world_;
    int blockSize_;
    bool controlsLater_;
    std::vector<uint32_t> unconnectedControls_;
    UridMap urids_;
    // Initialised in declaration order, so blockSize_ has to stay declared above this line.
    int32_t maxBlock_ = blockSize_, minBlock_ = 1, sequenceSize_ = (int32_t) atomCapacity;
    std::vector<LV2_Options_Option> options_;
    std::vector<LV2_Feature> featureList_;
    std::vector<const LV2_Feature*> features_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;

    std::vector<std::unique_ptr<std::vector<float>>> audioInputs_, audioOutputs_;
    // Indexed by port; the slots of audio, atom and freeWheeling ports go unused.
    std::vector<float> controls_;
    float freeWheeling_ = 0.0f;
    // 65536 / 8 = 8192 elements; uint64_t gives the 8-byte alignment atoms need.
    std::vector<uint64_t> atomIn_ = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
    std::vector<uint64_t> atomOut_ = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
};
} // namespace Lv2Host
