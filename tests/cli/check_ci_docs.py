#!/usr/bin/env python3
"""Runs the CI configurations of docs/ci.md as their CI would, on a small mod
repository: the GitHub Actions workflow's run steps (bash -e, as GitHub runs
them), the GitLab job's script, and the pre-commit configuration through
pre-commit itself. A readme with warnings alone must pass, one with an error
must fail, and the SARIF report must hold what code scanning requires.

Usage: check_ci_docs.py PROJECT_ROOT QUILLMARK_CLI
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    import yaml
except ImportError:
    print("SKIP: python3-yaml is not installed")
    sys.exit(SKIP)

HEADER = (
    "##\r\n"
    "##        Mod title:  Demo\r\n"
    "##      Mod version:  1.0\r\n"
    "##   Works on FluxBB:  1.4.9\r\n"
    "##           Author:  Ann\r\n"
    "##      Description:  A description that runs on and on, well past the seventy-eighth column\r\n"
    "##\r\n\r\n"
)
STEPS = (
    "#---------[ 1. OPEN ]---------------------------------------------------\r\n\r\n"
    "index.php\r\n\r\n"
    "#---------[ 2. FIND ]---------------------------------------------------\r\n\r\n"
    "echo 1;\r\n\r\n"
    "#---------[ 3. AFTER, ADD ]---------------------------------------------------\r\n\r\n"
    "echo 2;\r\n"
)
# Warnings only (a long header line): passes. Misnumbered: fails.
READMES = {
    "warnings": HEADER + STEPS,
    "error": HEADER + STEPS.replace("3. AFTER", "4. AFTER"),
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def blocks(doc):
    found = dict(re.findall(r"<!-- ci:(\S+) -->\n```yaml\n(.*?)```", doc, re.S))
    for name in ("github", "gitlab", "pre-commit"):
        if name not in found:
            print(f"FAIL: docs/ci.md has no ci:{name} block")
            sys.exit(1)
    return found


def run(script, cwd, env, shell=("bash", "--noprofile", "--norc", "-eo", "pipefail", "-c")):
    done = subprocess.run([*shell, script], cwd=cwd, env=env, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def check_sarif(path, case):
    try:
        with open(path, encoding="utf-8") as f:
            log = json.load(f)
    except (OSError, ValueError) as error:
        check(False, f"{case}: {path} is no JSON ({error})")
        return
    check(log.get("version") == "2.1.0", f"{case}: SARIF version")
    runs = log.get("runs") or []
    check(len(runs) == 1, f"{case}: one run")
    if not runs:
        return
    driver = runs[0].get("tool", {}).get("driver", {})
    check(bool(driver.get("name")), f"{case}: tool.driver.name")
    rules = [r.get("id") for r in driver.get("rules", [])]
    check(all(rules) and len(set(rules)) == len(rules), f"{case}: rule ids unique")
    for rule in driver.get("rules", []):
        check(str(rule.get("helpUri", "")).startswith("https://"), f"{case}: helpUri of {rule}")
    results = runs[0].get("results")
    check(isinstance(results, list), f"{case}: results")
    for result in results or []:
        check(result.get("ruleId") in rules, f"{case}: ruleId {result.get('ruleId')} listed")
        check(bool(result.get("message", {}).get("text")), f"{case}: message.text")
        location = (result.get("locations") or [{}])[0].get("physicalLocation", {})
        uri = location.get("artifactLocation", {}).get("uri", "")
        check(uri == "readme.txt", f"{case}: relative artifact uri ({uri})")
        check(location.get("region", {}).get("startLine", 0) >= 1, f"{case}: startLine")
    if case == "error":
        check(any(r.get("level") == "error" for r in results or []), f"{case}: an error result")


def try_github(workflow, repo, env, case):
    steps = workflow["jobs"]["quillmark"]["steps"]
    statuses = {}
    outputs = {}
    for step in steps:
        if "run" not in step or step.get("name", "").startswith("Install"):
            continue
        status, out, err = run(step["run"], repo, env)
        statuses[step["name"]] = status
        outputs[step["name"]] = out + err
    check_step = statuses.get("Check the readme")
    report_step = statuses.get("Code scanning report")
    check(check_step is not None and report_step is not None, "workflow steps found")
    if case == "warnings":
        check(check_step == 0, f"github {case}: check step passes ({outputs})")
        check("::warning file=readme.txt,line=6,col=79," in outputs["Check the readme"],
              f"github {case}: the warning annotated")
    else:
        check(check_step not in (0, None), f"github {case}: check step fails")
        check("::error file=readme.txt,line=" in outputs["Check the readme"] or
              "readme.txt:" in outputs["Check the readme"], f"github {case}: error named")
    check(report_step == 0, f"github {case}: report step passes ({outputs})")
    uploads = [s for s in steps if "upload-sarif" in str(s.get("uses", ""))]
    check(len(uploads) == 1, "workflow uploads SARIF")
    if uploads:
        check_sarif(os.path.join(repo, uploads[0]["with"]["sarif_file"]), case)


def try_gitlab(config, repo, env, case):
    job = config["quillmark"]
    status, out, err = run("\n".join(job["script"]), repo, env)
    if case == "warnings":
        check(status == 0, f"gitlab {case}: job passes ({out}{err})")
    else:
        check(status != 0, f"gitlab {case}: job fails")
    if status == 0:
        for path in job.get("artifacts", {}).get("paths", []):
            check(os.path.exists(os.path.join(repo, path)), f"gitlab {case}: artifact {path}")


def git(args, cwd, env):
    subprocess.run(["git", "-c", "user.name=ci", "-c", "user.email=ci@example.org", *args],
                   cwd=cwd, env=env, check=True, capture_output=True)


def try_pre_commit(config_text, root, work, repo, env, case):
    hooks = os.path.join(work, "hooks")
    if not os.path.isdir(hooks):
        os.makedirs(hooks)
        shutil.copy(os.path.join(root, ".pre-commit-hooks.yaml"), hooks)
        git(["init", "-q"], hooks, env)
        git(["add", "."], hooks, env)
        git(["commit", "-q", "-m", "hooks"], hooks, env)
    rev = subprocess.run(["git", "rev-parse", "HEAD"], cwd=hooks, capture_output=True,
                         text=True, check=True).stdout.strip()
    config = yaml.safe_load(config_text)
    with open(os.path.join(root, ".pre-commit-hooks.yaml"), encoding="utf-8") as f:
        offered = {hook["id"] for hook in yaml.safe_load(f)}
    for hook in config["repos"][0]["hooks"]:
        check(hook["id"] in offered, f"pre-commit: hook {hook['id']} offered")
    config["repos"][0]["repo"] = hooks
    config["repos"][0]["rev"] = rev
    with open(os.path.join(repo, ".pre-commit-config.yaml"), "w", encoding="utf-8") as f:
        yaml.safe_dump(config, f)
    if not os.path.isdir(os.path.join(repo, ".git")):
        git(["init", "-q"], repo, env)
    git(["add", "-A"], repo, env)
    done = subprocess.run(["pre-commit", "run", "--all-files"], cwd=repo, env=env,
                          capture_output=True, text=True)
    output = done.stdout + done.stderr
    check("Skipped" not in output, f"pre-commit {case}: the readme was checked ({output})")
    if case == "warnings":
        check(done.returncode == 0, f"pre-commit {case}: passes ({output})")
    else:
        check(done.returncode == 1 and "step-number-sequence" in output,
              f"pre-commit {case}: fails on the error ({output})")


def main():
    root, cli = sys.argv[1], sys.argv[2]
    if shutil.which("pre-commit") is None or shutil.which("git") is None:
        print("SKIP: pre-commit or git is not installed")
        return SKIP
    with open(os.path.join(root, "docs", "ci.md"), encoding="utf-8") as f:
        found = blocks(f.read())
    workflow = yaml.safe_load(found["github"])
    gitlab = yaml.safe_load(found["gitlab"])

    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(cli), os.path.join(bin_dir, "quillmark-cli"))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                   HOME=work, PRE_COMMIT_HOME=os.path.join(work, "cache"))
        for case, text in READMES.items():
            repo = os.path.join(work, "mod")
            os.makedirs(repo, exist_ok=True)
            with open(os.path.join(repo, "readme.txt"), "w", encoding="utf-8", newline="") as f:
                f.write(text)
            try_github(workflow, repo, env, case)
            try_gitlab(gitlab, repo, env, case)
            try_pre_commit(found["pre-commit"], root, work, repo, env, case)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    print("docs/ci.md: the workflow, the GitLab job and the pre-commit configuration work")
    return 0


if __name__ == "__main__":
    sys.exit(main())
