<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The worker's and the script host's translation contexts, with marked texts. -->
<TS version="2.1" language="de">
<context>
    <name>FamicomThread</name>
    <message>
        <source>script_dump_execute error.</source>
        <translation>[worker] script failed</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Start dump rom...</source>
        <translation>[host] dumping</translation>
    </message>
</context>
</TS>
