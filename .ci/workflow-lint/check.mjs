// Checks the hosted workflows as GitHub reads them: each is parsed and
// converted by GitHub's own workflow parser, which names what it rejects
// with its line and column.
//   node check.mjs FILE...
import { readFileSync } from "node:fs";
import { register } from "node:module";

// The parser imports its schemas as JSON files, which Node.js loads only when told how.
register("./json-modules.mjs", import.meta.url);
const { parseWorkflow, convertWorkflowTemplate, NoOperationTraceWriter } = await import("@actions/workflow-parser");

let failed = false;
for (const name of process.argv.slice(2)) {
    const parsed = parseWorkflow({ name, content: readFileSync(name, "utf8") }, new NoOperationTraceWriter());
    if (parsed.value) {
        await convertWorkflowTemplate(parsed.context, parsed.value);
    }
    const errors = parsed.context.errors.getErrors();
    for (const error of errors) {
        console.error(error.message);
    }
    if (errors.length > 0 || !parsed.value) {
        failed = true;
    } else {
        console.log(`${name}: as GitHub reads it`);
    }
}
process.exit(failed ? 1 : 0);
